#pragma once
// The Open tab: the list of book files as check boxes, opening the ticked
// (or double-clicked) books, and the main window's side of every book load
// (its panel, the snapshot the worker reads, the report back).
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
class BookLoadHost;
struct BookLoadRequest;
struct BookLoadSnapshot;
struct TreeFont;
class TabItem;
class TViewer;

class OpenTab : public QObject
{
    Q_OBJECT
public:
    // Attaches to the main window: its load, book-list and thesaurus hooks,
    // and the "Open" button.
    explicit OpenTab(TViewer *viewer);
    ~OpenTab() override;
    static OpenTab *of(const TViewer *viewer);

    void UpdateBooks();
    void UpdateVertScrollBox();
    // Opens every ticked book, or only specific's.
    void btOpenClick(QCheckBox *specific = nullptr);
    void cbScripDblClick(QObject *sender);
    void UtilityPanelResize();
    // Until the help window's own operation is wired: shows the help book,
    // loading it first when it is not open.
    void ShowHelpBook();
    // Where the help book is: the home folder, else the program's data.
    QString HelpBookPath() const;

    // Completion candidates of all open books.
    QStringList GetWordOpts(const QString &leading) const;

    // Starts the load of book (created with the next book id) into a new
    // contents tab of the left tab control; callback runs once on the main
    // thread unless the tab is closed first.
    void StartLoad(Book *book, const QString &file, const QString &loadId, const QString &keepId,
                   const std::shared_ptr<QPointer<TabItem>> &firstTab, TabItem *useTab,
                   std::function<void(Book *)> callback);

    // What the worker reads, taken now on the main thread.
    BookLoadSnapshot Snapshot() const;
    TreeFont CurrentTreeFont() const;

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
    TViewer *v_;
    std::unique_ptr<BookLoadHost> host_;
    bool helpLoading_ = false;
};

} // namespace qv
