#pragma once
// A book load on a worker thread of its own. The worker reads, inflates,
// parses and indexes; every change of the user interface is a synchronized
// step that the main window carries out through BookLoadHost/BookLoadPanel.
// The worker reads nothing of the main window: what it needs is in the
// request, taken on the main thread before the load starts.
#include "book/file/BookLoad.h"
#include "foundation/TextRules.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

namespace qv {

class Book;
class QXTreeViewItem;

// Font family and size of a contents tree.
struct TreeFont {
    QString family = QStringLiteral("Arial");
    double size = 17.4;
};

// The contents tree's font: the settings font enlarged (x 1.81 with enlarged
// links, else x 1.45) once the settings exist; "Arial" at 17.4 before.
TreeFont TreeFontFor(bool settingsExist, const QString &family, double size, bool enlargeLinks);

// Tree rows a quarter higher than the tree's font, in whole pixels; a load and
// a font change in the customization window give the same rows.
int TreeRowHeight(double fontSize);

// What the panel step needs to make the book's contents panel.
struct BookPanelRequest {
    QString resolvedFile; // creation record value: the path the file was found at
    QString fileName;     // the file name as the load received it
    QString keepId;       // id among the kept tabs (empty for a new tab)
    QString name;         // the book's name (tab text)
    QString shortName;    // the book's abbreviation
    // The first tab a multi-book open creates, shared by all loads of one
    // open; the main window knows its type.
    std::shared_ptr<void> firstTab;
    QPointer<QObject> useTab; // tab item to reuse, or none
};

// The contents panel of one load. Every member but closing() runs on the
// main thread; the worker reads closing() at each checkpoint, so it must be
// safe there and must not wait for the main thread.
class BookLoadPanel
{
public:
    virtual ~BookLoadPanel() = default;
    // The panel's closing flag (set when the user closes the tab).
    virtual bool closing() const = 0;
    // The same flag as the long steps read it between checkpoints: often and
    // from several worker threads at once.
    virtual bool closingBetweenCheckpoints() const { return closing(); }
    // Shows the progress bar (height from the tree font size) at value 5.
    virtual void showProgress(double treeFontSize) = 0;
    virtual void setProgress(int value) = 0;
    // Fills the tree view with the top-level items and the first child of
    // each, takes over the model, hooks the change handler, hides the bar.
    virtual void fill(Book &book, std::unique_ptr<QXTreeViewItem> root, const TreeFont &font) = 0;
    // Adds the disabled Retrieve button.
    virtual void addRetrieveButton(Book &book) = 0;
    // Shows a failed load's text in red.
    virtual void showError(const QString &text) = 0;
    virtual bool hasProgress() const = 0;
    virtual void removeProgress() = 0;
    // Queues the panel's tab for destruction (the tab-closing steps free the book).
    virtual void queueClose() = 0;
};

// A book while it loads, held by the load and by the host whose lists may
// point at it. The load's last step, on the main thread, hands the book on:
// to its opener through the callback, or to its closed tab. When that step
// never runs (the program quits first), the book goes with the last holder
// to let go: the load once it has ended, the host once none of its lists
// reaches the book. Either way it is never freed while one of them may still
// use it.
class LoadingBook
{
public:
    explicit LoadingBook(Book *book) : book_(book) {}
    ~LoadingBook();
    LoadingBook(const LoadingBook &) = delete;
    LoadingBook &operator=(const LoadingBook &) = delete;
    // The book, until the last step has handed it on (main thread).
    Book *book() const { return book_; }
    // The last step: from now on the book is its receiver's.
    Book *handOver() { return std::exchange(book_, nullptr); }

private:
    Book *book_;
};

// The main window as the loader sees it; every call runs on the main thread.
class BookLoadHost
{
public:
    virtual ~BookLoadHost() = default;
    // The host's share of a book whose load starts now. A host that lists the
    // book keeps the share until the book has been handed on or its lists no
    // longer reach it; one that lists nothing lets it go.
    virtual void holdLoadingBook(std::shared_ptr<LoadingBook> book) { (void)book; }
    // Makes the book's contents panel in the left tab control and hooks the
    // book to it (HostTab, TreeView). Null when no panel could be made. A
    // load that fails before its panel step asks for one at its end, named
    // after the file, to show its error in.
    virtual std::shared_ptr<BookLoadPanel> newPanel(Book &book, const BookPanelRequest &request) = 0;
    // Lays out the left tab control after the Retrieve button is added.
    virtual void tabControlLeftResize() {}
    virtual void processMessages() {}
    // A failure no panel shows (none could be made for it): it is logged.
    virtual void logLoadFailure(const Book &book, const QString &text) = 0;
};

// How a load ended, as the callback sees it (the book's LoadResult says the same).
struct BookLoadOutcome {
    QString error; // the failure's message ("Aborted", "File x not accessed.", ...)
    QString state; // the state text in progress when it failed
    QString text;  // the whole error text ("While performing ..."); the panel shows it
};
using BookLoadCallback = std::function<void(Book *book, const BookLoadOutcome &outcome)>;

struct BookLoadRequest {
    QString fileName; // as given (command line, book list, kept tab)
    QString myId;     // "_" + book number + "_"
    QString keepId;
    std::shared_ptr<void> firstTab;
    QPointer<QObject> useTab;
    BookLoadCallback fini; // once, on the main thread, unless the panel was closed
    BookLoadSnapshot snapshot;
    TreeFont treeFont;
    BookLoadHost *host = nullptr; // lives for the whole run
    // Tests and benchmarks: hears each state text on the worker.
    std::function<void(const QString &state)> stateObserver;
    // Tests: hears each checkpoint (1 to 8) on the worker, before the
    // panel's closing flag is read there.
    std::function<void(int checkpoint)> checkpointObserver;
};

// The text a failed load shows in its panel.
QString LoadErrorText(const QString &state, const QString *message);

// Starts the load of book on a worker thread and returns at once. The
// request's host must be set. The book is the load's (shared with the host,
// see LoadingBook) until the last step hands it to the callback or, when its
// panel was closed, to the tab, whose closing steps free it.
void StartBookLoad(Book *book, BookLoadRequest request);

} // namespace qv
