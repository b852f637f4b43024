// A load into real panel widgets: the tree after the fill step, the Retrieve
// button, the red error text, and the tab queued when the panel closes.
#include "viewer/contents/ContentsPanelSteps.h"
#include "book/contents/QXTreeViewItem.h"
#include "tests/book/BookTestUtil.h"
#include "tests/support/lib/TempDir.h"
#include "viewer/contents/ContentsTree.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

using namespace qv;

namespace {

// Two parts of one chapter each and a concordance, so a loaded tree has four top-level items:
// title, Part A, Part B, Concordance.
const char *kSource = "@name Panel Book\n@abbrev PB\n@concordance on\n"
                      "= Part A | abbr=A\n== A 1 | abbr=1\n[1] one two\n[2] two three\n"
                      "= Part B | abbr=B\n== B 1 | abbr=1\n[1] three four\n";

// Builds a panel with control bar, menu button, data area and tree when the load asks for it, and
// keeps the pieces and the steps object so the tests can inspect them afterwards.
class PanelHost : public BookLoadHost
{
public:
    std::shared_ptr<BookLoadPanel> newPanel(Book &book, const BookPanelRequest &) override
    {
        panel = std::make_unique<QWidget>();
        panel->resize(400, 600);
        ContentsPanelParts parts;
        parts.panel = panel.get();
        parts.controlBar = new QWidget(panel.get());
        parts.controlBar->setGeometry(0, 0, 400, 40);
        parts.menuButton = new QWidget(parts.controlBar);
        parts.menuButton->setGeometry(360, 2, 36, 36);
        parts.dataArea = new QWidget(panel.get());
        parts.dataArea->setGeometry(0, 40, 400, 560);
        view = new QTreeWidget(parts.dataArea);
        parts.treeView = view;
        parts.panelName = QStringLiteral("Panel_Book");
        // The closing flag is shared with the steps; queueClose only counts, so a test can see
        // that the close was queued.
        parts.closing = closing;
        parts.queueClose = [this] { ++queued; };
        // The book's tree view is the panel's tree, so the fill step fills the widget the tests
        // read.
        book.TreeView = view;
        steps = std::make_shared<ContentsPanelSteps>(parts);
        return steps;
    }
    // Failures are checked through the red error text instead.
    void logLoadFailure(const Book &, const QString &) override {}

    std::unique_ptr<QWidget> panel;
    QTreeWidget *view = nullptr;
    std::shared_ptr<ContentsPanelSteps> steps;
    std::shared_ptr<std::atomic_bool> closing = std::make_shared<std::atomic_bool>(false);
    int queued = 0;
};

struct LoadRun {
    int callbacks = 0;
};

// Starts the load and pumps events until it finishes or the panel's close is queued, within a
// guard of 60 seconds.
void loadAndWait(Book &book, const QString &path, PanelHost &host, LoadRun &run)
{
    BookLoadRequest req;
    req.fileName = path;
    req.myId = QStringLiteral("_1_");
    req.host = &host;
    req.fini = [&run](Book *, const BookLoadOutcome &) { ++run.callbacks; };
    StartBookLoad(&book, std::move(req));
    const QDeadlineTimer guard(60000); // only against a hang
    // Both end conditions are needed: a closed panel queues its close and never calls fini, so
    // waiting on callbacks alone would run until the guard expired.
    while (run.callbacks == 0 && host.queued == 0 && !guard.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_FALSE(guard.hasExpired());
}

} // namespace

TEST(ContentsPanelSteps, GoodLoadLeavesAFilledTreeAndADisabledRetrieveButton)
{
    qvtest::TempDir dir;
    const QString path = dir.file("Panel.quorvel");
    ASSERT_TRUE(qvtest::writeFile(path, WriteBookBytes(qvtest::compileSource(QLatin1String(kSource)))));
    Book book;
    PanelHost host;
    LoadRun run;
    loadAndWait(book, path, host, run);
    ASSERT_TRUE(book.LoadResult);
    ASSERT_TRUE(host.view);
    ContentsTree *tree = ContentsTree::of(host.view);
    ASSERT_TRUE(tree);
    EXPECT_EQ(host.view->topLevelItemCount(), 4);
    // After the fill step each item below the title holds just one child.
    for (int i = 1; i < host.view->topLevelItemCount(); ++i)
        EXPECT_EQ(host.view->topLevelItem(i)->childCount(), 1) << i;
    // No progress bar is left once the load is done.
    EXPECT_FALSE(host.steps->hasProgress());
    // Rows are the tree font's size and a quarter (17.4 -> 22).
    host.panel->show();
    QApplication::processEvents();
    // Row height is measured only after the panel is shown, since visualItemRect depends on
    // layout.
    EXPECT_EQ(host.view->visualItemRect(host.view->topLevelItem(1)).height(), std::lround(TreeFont{}.size * 1.25));
    QPushButton *retrieve = host.steps->retrieveButton();
    ASSERT_TRUE(retrieve);
    EXPECT_EQ(retrieve->text(), QStringLiteral("&Retrieve"));
    EXPECT_FALSE(retrieve->isEnabled());

    // The first change of selection enables it; a rendering disables it again.
    QList<QList<qint32>> rendered;
    tree->onRender = [&rendered](const QList<qint32> &t) { rendered << t; };
    host.view->topLevelItem(1)->child(0)->setSelected(true);
    EXPECT_TRUE(retrieve->isEnabled());
    retrieve->click();
    EXPECT_EQ(rendered.size(), 1);
    EXPECT_FALSE(retrieve->isEnabled());
}

TEST(ContentsPanelSteps, FailedLoadShowsItsTextInRed)
{
    qvtest::TempDir dir;
    const QString path = dir.file("Bad.quorvel");
    BookRawOptions raw;
    // An element size of 36 for the blocks section makes the file unreadable, giving the "Blocks
    // invalid" text below.
    raw.elementSize[bsBlocks] = 36;
    ASSERT_TRUE(qvtest::writeFile(path, WriteBookBytes(qvtest::compileSource(QLatin1String(kSource)), raw)));
    Book book;
    PanelHost host;
    LoadRun run;
    loadAndWait(book, path, host, run);
    EXPECT_FALSE(book.LoadResult);
    QPlainTextEdit *memo = host.steps->errorMemo();
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("While performing \"Reading extracted data\" an error occurred:\n"
                                                  "Invalid .QUORVEL file--") +
                                       path + QStringLiteral("--Blocks invalid"));
    // The error memo's text colour is pure red.
    EXPECT_EQ(memo->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_FALSE(host.steps->hasProgress());
}

TEST(ContentsPanelSteps, ClosedPanelIsQueuedInsteadOfReported)
{
    qvtest::TempDir dir;
    const QString path = dir.file("Panel.quorvel");
    ASSERT_TRUE(qvtest::writeFile(path, WriteBookBytes(qvtest::compileSource(QLatin1String(kSource)))));
    Book book;
    PanelHost host;
    // The panel counts as closed before the load starts, so the outcome goes to queueClose instead
    // of fini.
    host.closing->store(true); // closed as soon as it exists
    LoadRun run;
    loadAndWait(book, path, host, run);
    EXPECT_EQ(host.queued, 1);
    EXPECT_EQ(run.callbacks, 0);
    ASSERT_TRUE(host.steps->errorMemo());
    // The memo still gets the text, ending with "Aborted".
    EXPECT_TRUE(host.steps->errorMemo()->toPlainText().endsWith(QLatin1String("\nAborted")));
}
