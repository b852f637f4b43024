#pragma once
// The main window as the book loader's host: the contents tab a load fills
// (made through TViewer::NewPanel), the snapshot the worker reads and the
// tree font; the loads' twin of ViewerBookHost.
#include "book/file/BookLoader.h"
#include "viewer/main/ViewerDuty.h"

#include <QStringList>

#include <memory>
#include <vector>

class QTreeWidget;

namespace qv {

struct BookLoadSnapshot;

class ViewerLoadHost : public ViewerDuty<ViewerLoadHost>, public BookLoadHost
{
    Q_OBJECT
public:
    explicit ViewerLoadHost(TViewer &owner);
    ~ViewerLoadHost() override;

    // Keeps the window's share of each loading book while its lists (the
    // load indicator's books, the book's panel) may point at it.
    void holdLoadingBook(std::shared_ptr<LoadingBook> book) override;
    std::shared_ptr<BookLoadPanel> newPanel(Book &book, const BookPanelRequest &req) override;
    void tabControlLeftResize() override;
    void processMessages() override;
    void logLoadFailure(const Book &, const QString &text) override;

    // What the worker reads, taken now on the main thread.
    BookLoadSnapshot Snapshot() const;
    TreeFont CurrentTreeFont() const;

private:
    QStringList treeViewNames(const QTreeWidget *except) const;

    std::vector<std::shared_ptr<LoadingBook>> loading_;
};

// The main window's one load host (made on first use, owned by the window).
ViewerLoadHost &LoadHostOf(TViewer &viewer);

} // namespace qv
