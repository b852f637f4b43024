#pragma once
// The main window as the book loader's host: the contents tab a load fills
// (made through TViewer::NewPanel), the snapshot the worker reads and the
// tree font; the loads' twin of ViewerBookHost.
#include "book/file/BookLoader.h"
#include "viewer/main/ViewerDuty.h"

#include <QStringList>

class QTreeWidget;

namespace qv {

struct BookLoadSnapshot;

class ViewerLoadHost : public ViewerDuty<ViewerLoadHost>, public BookLoadHost
{
    Q_OBJECT
public:
    explicit ViewerLoadHost(TViewer &owner);
    ~ViewerLoadHost() override;

    std::shared_ptr<BookLoadPanel> newPanel(Book &book, const BookPanelRequest &req) override;
    void tabControlLeftResize() override;
    void processMessages() override;
    void logLoadFailure(const Book &, const QString &text) override;

    // What the worker reads, taken now on the main thread.
    BookLoadSnapshot Snapshot() const;
    TreeFont CurrentTreeFont() const;

private:
    QStringList treeViewNames(const QTreeWidget *except) const;
};

// The main window's one load host (made on first use, owned by the window).
ViewerLoadHost &LoadHostOf(TViewer &viewer);

} // namespace qv
