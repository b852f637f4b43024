#pragma once
// The one door from a window into the main window. app/ makes the main
// window's port and hands it to each window it builds; a window keeps the
// reference and calls nothing else of the main window. Tests hand a fake.
// Every call is safe once the main window has gone (it then does nothing,
// or answers empty).
#include "foundation/Configuration.h"
#include "viewer/panels/PanelRules.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLineEdit;
class QObject;
class QWidget;

namespace qv {

class Book;
class ExternalPlayWindow;
class BookHost;
class BookPanel;
class IniString;
class RichView;
class TAppPanel;

class MainWindowPort
{
public:
    virtual ~MainWindowPort() = default;

    // False before the main window is made and after it has gone.
    virtual bool exists() const = 0;
    // True once the main window has begun to close (and after it has gone):
    // a run that pumps messages stops at its next checkpoint.
    virtual bool closing() const = 0;

    // Books and tabs.
    // The open books, in the main window's order.
    virtual QList<Book *> openBooks() const = 0;
    // A new keepable tab of the kind (search report, reference); null when
    // none could be made.
    virtual TAppPanel *newPanel(std::shared_ptr<IniString> creation, const QString &name, const QString &shortName,
                                PanelType kind) = 0;
    virtual QString uniqueTabName(const QString &base, int &index) const = 0;
    // Makes the panel's tab the active tab of its tab control.
    virtual void activate(TAppPanel *panel) = 0;
    // The book engine's host, and its view of a panel (null when there is none).
    virtual BookHost *bookHost() = 0;
    virtual BookPanel *bookPanel(TAppPanel *panel) = 0;
    // Refreshes the Open tab's book list.
    virtual void updateBooks() = 0;
    // Completion candidates of all open books.
    virtual QStringList wordOptions(const QString &leading) const = 0;
    // Which search window the main window's Search command shows.
    virtual void setSearchAdvanced(bool advanced) = 0;
    // The link-kind table (the lines of the hidden field Paths).
    virtual QStringList linkPaths() const = 0;
    // Opens an address outside the program (the desktop's browser).
    virtual void openExternally(const QString &address) = 0;

    // Styles.
    // The style map of documents (style number -> base style).
    virtual QMap<int, int> styleMap() const = 0;
    virtual bool styleDark() const = 0;
    // The presentation styles the main window can switch to, " DEFAULT" first.
    virtual QStringList styleNames() const = 0;
    // Gives a view of another window the style sheet in use and lets later
    // style and font changes reach it.
    virtual void followStyles(RichView *view) = 0;
    // An input view gets the main window's link and key handlers, its style
    // and the copy formats of the settings, and follows later changes of
    // both; escape runs for Escape pressed in it.
    virtual void installInput(RichView *input, std::function<void()> escape) = 0;

    // Other windows and duties.
    // Help on a topic; form (may be null) comes forward again afterwards.
    virtual void showHelp(QObject *sender, const QString &topic, QWidget *form) = 0;
    // The directory picker for an edit's comma-separated folders; does
    // nothing when there is no picker.
    virtual void pickFolders(const QString &caption, QLineEdit *edit, const QString &fileRegex,
                             const QString &fileExts) = 0;

    // The play window.
    // Pairs it with the main window's player: what one starts pauses the
    // other, their volume bars move together.
    virtual void pairPlayWindow(ExternalPlayWindow *window) = 0;
    // Forgets the window when it is the one paired.
    virtual void unpairPlayWindow(ExternalPlayWindow *window) = 0;
    // Stops the main window's player when it plays.
    virtual void stopMainPlayer() = 0;
    // The main window's volume bar follows the play window's.
    virtual void setMainVolume(int value) = 0;
    // Stores a start choice the user asked to be remembered.
    virtual void storeVideoChoice(AskVideoOptions choice) = 0;

    // The customization window.
    // The update tab shows the status record's notices again.
    virtual void updateTab() = 0;
};

} // namespace qv
