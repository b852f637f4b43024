#pragma once
// What the main window calls in the windows and duties around it: one small
// interface per window or duty. Its implementer attaches itself
// (`viewer->attach<HelpDuty>(this)`); app/ProgramStages.cpp attaches the
// windows built above the viewer. The main window skips an interface nobody
// attached (a duty not built yet, or a test that leaves it out); in the
// program, a required one missing stops a debug build at once.
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <tuple>

class QLineEdit;
class QWidget;

namespace qv {

class Book;
class RichView;
class TabControl;
class TabItem;
class TAppPanel;

// The customization window.
class SettingsWindow
{
public:
    virtual ~SettingsWindow() = default;
    // False until the start-up stage has made the window.
    virtual bool exists() const = 0;
    // Its start-up step: fills the settings model and applies the style.
    virtual void startUp() = 0;
    // The presentation-style list and its selection.
    virtual QStringList modeList() const = 0;
    virtual void selectMode(const QString &mode) = 0;
};

// Help: the help button, F1, the start-up help and a help book that has opened.
class HelpDuty
{
public:
    virtual ~HelpDuty() = default;
    virtual void showHelp(QObject *sender) = 0;
    // A window's help button: opens the help book's item whose text is the
    // topic, then brings the window (may be null) forward again.
    virtual void showTopic(QObject *sender, const QString &topic, QWidget *form)
    {
        Q_UNUSED(topic);
        Q_UNUSED(form);
        showHelp(sender);
    }
};

// The Open tab: the book list, book loads and the thesaurus.
class BookOpeningDuty
{
public:
    virtual ~BookOpeningDuty() = default;
    virtual void updateBooks() = 0;
    // The bold marks of the book list (bold: not open).
    virtual void updateVertScrollBox() = 0;
    // Starts a book load: file, load id, owner control, the tab shared by the
    // books opened together, and what runs on the main thread when it ends.
    virtual void startLoad(Book *book, const QString &file, const QString &loadId, TabControl *owner,
                           std::shared_ptr<QPointer<TabItem>> firstTab, std::function<void(Book *)> callback) = 0;
    // The thesaurus from the home folder.
    virtual void loadSynonyms() = 0;
};

// Kept tabs: a panel's keep command (also run for a kept panel that closes,
// to release its stored entry and document).
class KeptTabsDuty
{
public:
    virtual ~KeptTabsDuty() = default;
    virtual void keepClick(TAppPanel *panel) = 0;
    // A book's load has succeeded (its tab may stand for a kept entry that
    // was not re-opened because another load of this start opened the book).
    virtual void bookOpened(Book *book) = 0;
};

// Menus: a panel's menu button.
class PanelMenuDuty
{
public:
    virtual ~PanelMenuDuty() = default;
    virtual void menuClick(QObject *button) = 0;
    // A panel's copy button: its view's selection to the clipboard.
    virtual void copySelection(QObject *button) = 0;
};

// Media play: every player stops at shut-down.
class MediaPlayDuty
{
public:
    virtual ~MediaPlayDuty() = default;
    virtual void stopPlayers() = 0;
    // The timer's tick: the play bar's time and Play/Pause text, and the
    // play time of a started file once its duration is known.
    virtual void showPlayTime() = 0;
    // The settings were stored: a player showing video where "Video Display"
    // no longer sends it (the Play tab, the full window, the play window)
    // is closed.
    virtual void closeMisplacedVideo() = 0;
};

// The play-time scan of the hymn folders, stopped at shut-down.
class PlayTimeScanDuty
{
public:
    virtual ~PlayTimeScanDuty() = default;
    virtual void stopPlaytimeScan() = 0;
};

// The directory picker window, closed at shut-down. A window with a folder
// list in an edit opens it for that edit: caption, the edit whose
// comma-separated folders the picker reads and writes back, the file-name
// pattern and the extensions ("mp3,wav" or "*") whose files it counts.
class DirectoryPickerWindow
{
public:
    virtual ~DirectoryPickerWindow() = default;
    virtual void closePicker() = 0;
    virtual void pickFolders(const QString &caption, QLineEdit *target, const QString &fileRegex,
                             const QString &fileExts) = 0;
    // The "Key:CtrlHD" link: a shown picker comes to the front; a closed one stays closed.
    virtual void showAgain() {}
};

// The video-download window, opened by the "Key:CtrlHV" link.
class VideoDownloadWindow
{
public:
    virtual ~VideoDownloadWindow() = default;
    virtual void showVideoDownload() = 0;
};

// The search windows: the open books offered before one shows, and the
// choice between them.
class SearchWindows
{
public:
    virtual ~SearchWindows() = default;
    virtual void offerBooks(bool advanced) = 0;
    // A command link's choice of window: the other one, when shown, gives way
    // as its switch button does.
    virtual void chooseWindow(bool advanced) = 0;
};

// Views of other windows that follow style changes (reference and inspector memos).
class StyledWindows
{
public:
    virtual ~StyledWindows() = default;
    virtual QList<RichView *> styledViews() const = 0;
};

// The background status check and its update tab.
class UpdateStatusDuty
{
public:
    virtual ~UpdateStatusDuty() = default;
    // The customize step: starts the check when it is due, else shows the
    // last check's notices.
    virtual void startStatusCheck() = 0;
    // Shows the status record's notices (caption and "UPDATE" tab).
    virtual void updateTab() = 0;
};

// The windows made beside the main window: the Open tab's buttons show them,
// and they all hide as the main window closes.
class ProgramWindows
{
public:
    enum class Window { SimpleSearch, AdvancedSearch, ByReference, Customization, InspectFile };
    virtual ~ProgramWindows() = default;
    virtual void showWindow(Window window) = 0;
    virtual void hideWindows() = 0;
};

// The main window holds one of each (null until attached).
using ViewerPeerSet = std::tuple<SettingsWindow *, HelpDuty *, BookOpeningDuty *, KeptTabsDuty *, PanelMenuDuty *,
                                 MediaPlayDuty *, PlayTimeScanDuty *, DirectoryPickerWindow *, SearchWindows *,
                                 StyledWindows *, UpdateStatusDuty *, VideoDownloadWindow *, ProgramWindows *>;

// The peers the program attaches as it makes the main window: once the
// program says its main window is wired (TViewer::RequirePeers), a missing
// one is a wiring fault. The others may be missing in the program too: the
// directory picker comes with a later start-up stage, which may fail, and
// other windows' views follow the styles only once one asks to.
template <class Peer>
inline constexpr bool RequiredPeer = true;
template <>
inline constexpr bool RequiredPeer<DirectoryPickerWindow> = false;
template <>
inline constexpr bool RequiredPeer<StyledWindows> = false;

} // namespace qv
