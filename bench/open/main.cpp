// quorvel-bench-open BOOK...
// Opens each book alone, then all of them together, each into a contents
// panel of its own, and prints the time until the trees are usable and the
// resident memory with all of them open:
//   open KJV 180 ms / open all 2 320 ms / rss 150 MB
#include "book/Book.h"
#include "book/BookLoader.h"
#include "viewer/ContentsPanelSteps.h"
#include "viewer/ContentsTree.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <cstdio>
#include <memory>
#include <vector>

using namespace qv;

namespace {

class BenchHost : public BookLoadHost
{
public:
    explicit BenchHost(QTabWidget *tabs) : tabs_(tabs) {}
    std::shared_ptr<BookLoadPanel> newPanel(Book &book, const BookPanelRequest &request) override
    {
        auto *panel = new QWidget;
        panel->resize(tabs_->size());
        ContentsPanelParts parts;
        parts.panel = panel;
        parts.controlBar = new QWidget(panel);
        parts.controlBar->setGeometry(0, 0, panel->width(), 40);
        parts.dataArea = new QWidget(panel);
        parts.dataArea->setGeometry(0, 40, panel->width(), panel->height() - 40);
        auto *tree = new QTreeWidget(parts.dataArea);
        tree->setGeometry(parts.dataArea->rect());
        parts.treeView = tree;
        book.TreeView = tree;
        tabs_->addTab(panel, request.name);
        return std::make_shared<ContentsPanelSteps>(parts);
    }
    void processMessages() override { QApplication::processEvents(); }
    void logLoadFailure(const Book &, const QString &text) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }

private:
    QTabWidget *tabs_;
};

// Opens the books together; returns the milliseconds until every tree is
// filled and shown, or -1 when one failed.
qint64 open(const QStringList &files, QTabWidget *tabs, std::vector<std::unique_ptr<Book>> &books,
            QString *abbrev)
{
    BenchHost host(tabs);
    static int id = 0;
    int pending = int(files.size());
    bool ok = true;
    QElapsedTimer clock;
    clock.start();
    for (const QString &f : files) {
        books.push_back(std::make_unique<Book>(++id));
        BookLoadRequest req;
        req.fileName = f;
        req.myId = QStringLiteral("_%1_").arg(id);
        req.host = &host;
        req.treeFont = TreeFontFor(true, QStringLiteral("Liberation Sans"), 12, false);
        req.fini = [&](Book *b, const BookLoadOutcome &o) {
            --pending;
            if (!b->LoadResult) {
                ok = false;
                std::fprintf(stderr, "%s\n", qPrintable(o.text));
            }
            if (abbrev)
                *abbrev = b->abbreviation();
        };
        StartBookLoad(books.back().get(), std::move(req));
    }
    while (pending > 0)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Usable: the last panel shown and painted once.
    tabs->setCurrentIndex(tabs->count() - 1);
    QApplication::processEvents();
    tabs->repaint();
    const qint64 ms = clock.elapsed();
    return ok ? ms : -1;
}

long rssMB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList files = app.arguments().mid(1);
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: quorvel-bench-open BOOK...\n");
        return 2;
    }
    QTabWidget tabs;
    tabs.resize(500, 800);
    tabs.show();
    for (const QString &f : files) {
        std::vector<std::unique_ptr<Book>> books;
        QString abbrev;
        const qint64 ms = open({f}, &tabs, books, &abbrev);
        if (ms < 0)
            return 1;
        std::printf("open %s %lld ms\n", qPrintable(abbrev), static_cast<long long>(ms));
        while (tabs.count() > 0)
            delete tabs.widget(0);
    }
    std::vector<std::unique_ptr<Book>> books;
    if (files.size() > 1) {
        const qint64 ms = open(files, &tabs, books, nullptr);
        if (ms < 0)
            return 1;
        std::printf("open all %lld ms\n", static_cast<long long>(ms));
    } else {
        open(files, &tabs, books, nullptr);
    }
    std::printf("rss %ld MB\n", rssMB());
    while (tabs.count() > 0)
        delete tabs.widget(0);
    return 0;
}
