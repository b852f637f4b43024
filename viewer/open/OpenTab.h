#pragma once
// The Open tab: the list of book files as check boxes, opening the ticked
// (or double-clicked) books, and the thesaurus. The loads' window side is
// ViewerLoadHost; help (until the help window is wired) is HelpBook.
#include "viewer/main/ViewerDuty.h"
#include "viewer/main/ViewerPeers.h"
#include "viewer/open/BookList.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class QCheckBox;

namespace qv {

class Book;
struct BookLoadRequest;
class TabItem;
class TViewer;

class OpenTab : public ViewerDuty<OpenTab>, private BookOpeningDuty
{
    Q_OBJECT
public:
    // Attaches to the main window as its book-opening duty (and a HelpBook as
    // its help duty when none is attached) and takes over the "Open" button.
    explicit OpenTab(TViewer *owner);
    ~OpenTab() override;

    void UpdateBooks();
    // The bold marks of the book list (VertScrollBox1): bold while not open.
    void UpdateVertScrollBox();
    // Opens every ticked book, or only specific's.
    void btOpenClick(QCheckBox *specific = nullptr);
    // A double click on a book's box opens only that book.
    void cbScripDblClick(QObject *sender);
    void UtilityPanelResize();

    // Completion candidates of all open books.
    QStringList GetWordOpts(const QString &leading) const;

    // Starts the load of book (created with the next book id) into a new
    // contents tab of the left tab control; callback runs once on the main
    // thread unless the tab is closed first.
    void StartLoad(Book *book, const QString &file, const QString &loadId, const QString &keepId,
                   const std::shared_ptr<QPointer<TabItem>> &firstTab, TabItem *useTab,
                   std::function<void(Book *)> callback);

    QList<QCheckBox *> bookBoxes() const;

    // Seams: the files of a folder (default: the file layer), the book
    // descriptions of the server's book list, a book's completion words.
    BookFolderLister listFolder;
    std::function<QList<QPair<QString, QString>>()> bookDescriptions;
    std::function<QStringList(Book *, const QString &)> bookWordOpts;
    // Tests: sees (and may add observers to) each load's request before it starts.
    std::function<void(BookLoadRequest &)> adjustLoad;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the main window calls.
    void updateBooks() override { UpdateBooks(); }
    void updateVertScrollBox() override { UpdateVertScrollBox(); }
    void startLoad(Book *book, const QString &file, const QString &loadId, TabControl *owner,
                   std::shared_ptr<QPointer<TabItem>> firstTab, std::function<void(Book *)> callback) override;
    void loadSynonyms() override;
};

} // namespace qv
