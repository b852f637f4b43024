// Closing a contents tab while its book loads: the load stops at its next
// checkpoint (or ends after its last one) and queues the tab itself; the
// tab is queued once, its book freed once and the opener never hears of it.
// Also how many times a load waits for the main thread.
#include "book/contents/QXTreeViewItem.h"
#include "book/file/BookLoader.h"
#include "book/hymn/HymnData.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXIO.h"
#include "platform/core/Clock.h"
#include "platform/core/Threads.h"
#include "platform/ui/FakeServices.h"
#include "platform/ui/TabControl.h"
#include "tests/book/BookTestUtil.h"
#include "tests/support/lib/MainThreadCalls.h"
#include "tests/support/lib/ScopedFolders.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/ViewerClock.h"
#include "viewer/main/ViewerTestAccess.h"
#include "viewer/open/OpenTab.h"
#include "viewer/panels/TabClosingQueue.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <cstdio>
#include <random>

using namespace qv;

namespace {

// A hymnal, so that each open copy is a user of the shared play-time table:
// the count shows how often its books were freed.
QString hymnalSource(int verses)
{
    QString s = QStringLiteral("@name Hymns\n@abbrev HY\n@concordance on\n= Hymns | abbr=H\n");
    for (int c = 1; c <= (verses + 49) / 50; ++c) {
        s += QStringLiteral("== Part %1 | abbr=%1\n").arg(c);
        for (int v = 1; v <= 50 && (c - 1) * 50 + v <= verses; ++v)
            s += QStringLiteral("[%1] sing word%2 and word%3 praise\n").arg(v).arg((c * 7 + v) % 97).arg(v % 13);
    }
    return s;
}

// Passes every step of a load through and notes the progress values the
// worker pushed, so a test can tell the paced pushes from the fixed ones.
class ProgressNotingPanel : public BookLoadPanel
{
public:
    ProgressNotingPanel(std::shared_ptr<BookLoadPanel> inner, QList<int> *values)
        : inner_(std::move(inner)), values_(values)
    {}
    bool closing() const override { return inner_->closing(); }
    void showProgress(double size) override { inner_->showProgress(size); }
    void setProgress(int value) override
    {
        values_->append(value);
        inner_->setProgress(value);
    }
    void fill(Book &book, std::unique_ptr<QXTreeViewItem> root, const TreeFont &font) override
    {
        inner_->fill(book, std::move(root), font);
    }
    void addRetrieveButton(Book &book) override { inner_->addRetrieveButton(book); }
    void showError(const QString &text) override { inner_->showError(text); }
    bool hasProgress() const override { return inner_->hasProgress(); }
    void removeProgress() override { inner_->removeProgress(); }
    void queueClose() override { inner_->queueClose(); }

private:
    std::shared_ptr<BookLoadPanel> inner_;
    QList<int> *values_;
};

class ProgressNotingHost : public BookLoadHost
{
public:
    ProgressNotingHost(BookLoadHost *inner, QList<int> *values) : inner_(inner), values_(values) {}
    std::shared_ptr<BookLoadPanel> newPanel(Book &book, const BookPanelRequest &request) override
    {
        std::shared_ptr<BookLoadPanel> p = inner_->newPanel(book, request);
        return p ? std::make_shared<ProgressNotingPanel>(p, values_) : nullptr;
    }
    void tabControlLeftResize() override { inner_->tabControlLeftResize(); }
    void processMessages() override { inner_->processMessages(); }
    void logLoadFailure(const Book &book, const QString &text) override { inner_->logLoadFailure(book, text); }

private:
    BookLoadHost *inner_;
    QList<int> *values_;
};

// A left click the way the mouse gives it: press and release inside.
void leftClick(QWidget *w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Pumps until cond holds (the guard is against a hang, not a timing).
template <class F>
bool pumpUntil(F cond, int guardMs = 60000)
{
    const QDeadlineTimer guard(guardMs);
    while (!cond() && !guard.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return cond();
}

// One load started through the Open tab, as the test follows it.
struct TabLoad {
    Book *book = nullptr;
    QPointer<TabItem> tab;
    int callbacks = 0;
    bool closed = false;
    bool calledBackAfterClose = false;
};

class LoadClosingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        viewer = qvtest::makeViewer(fakes, 1000, 700);
        open = new OpenTab(viewer.get());
        qvtest::showViewer(*viewer);
        setCurrentClock(&clock);
        ResetNow();
        QDir().mkpath(HomePath);
        IO::InitMaps();
        // One lasting user, so that a book freed twice would show as one
        // user too few rather than be hidden by the count's floor of zero.
        hymn::PlayTimeTable::shared().addUser(QString());
        users = hymn::PlayTimeTable::shared().users();
    }
    void TearDown() override
    {
        hymn::PlayTimeTable::shared().removeUser();
        qvtest::dropViewer(viewer);
    }

    QString writeHymnal(int verses)
    {
        BookImage image = qvtest::compileSource(hymnalSource(verses));
        image.ptrs.flags |= bfHymnal;
        const QString path = HomePath + QStringLiteral("/Hymns.quorvel");
        EXPECT_TRUE(qvtest::writeFile(path, WriteBookBytes(image)));
        return path;
    }

    // Starts a load the way the Open tab does; run follows it.
    void start(const QString &path, TabLoad &run)
    {
        const int id = viewer->NextBookId();
        run.book = new Book(id);
        TViewer *v = viewer.get();
        TabLoad *r = &run;
        auto firstTab = std::make_shared<QPointer<TabItem>>();
        open->StartLoad(run.book, path, u'_' + QString::number(id) + u'_', QString(), firstTab, nullptr,
                        [v, r, firstTab](Book *b) {
                            ++r->callbacks;
                            if (r->closed)
                                r->calledBackAfterClose = true;
                            v->InitialLoadCallback(b, firstTab);
                        });
    }
    // The contents tab of run's book, once the panel step has made it.
    TAppPanel *panelOf(TabLoad &run)
    {
        if (!run.tab) {
            const int n = viewer->TabControlLeft()->count();
            for (int i = n - 1; i >= 0; --i) {
                auto *p = qobject_cast<TAppPanel *>(viewer->TabControlLeft()->item(i)->tagObject());
                if (p && p->bk == run.book) {
                    run.tab = viewer->TabControlLeft()->item(i);
                    break;
                }
            }
        }
        return run.tab ? qobject_cast<TAppPanel *>(run.tab->tagObject()) : nullptr;
    }
    void closeTab(TabLoad &run)
    {
        TAppPanel *p = panelOf(run);
        ASSERT_TRUE(p);
        run.closed = true;
        leftClick(p->btClose);
        ASSERT_TRUE(p->Closing);
    }
    // Lets the tab-closing steps run for every queued tab.
    void destroyQueued()
    {
        for (int i = 0; i < 2 * (TabClosingQueue::kSteps + 1); ++i) {
            clock.advanceMs(TabClosingQueue::kCloseDelayMs);
            viewer->ClosingTabs()->poll();
        }
    }

    qvtest::ScopedFolders folders;
    ScopedFakeServices fakes;
    std::unique_ptr<TViewer> viewer;
    OpenTab *open = nullptr;
    FakeClock clock{QDateTime(QDate(2026, 6, 1), QTime(12, 0, 0))};
    int users = 0;
};

} // namespace

// The main-thread calls a whole load makes: the window steps and the pushes
// of paced progress; asking whether the panel closed costs none.
TEST_F(LoadClosingTest, MainThreadCallsPerLoad)
{
    const QString path = writeHymnal(120);
    QList<int> progress;
    std::unique_ptr<ProgressNotingHost> noting;
    open->adjustLoad = [&](BookLoadRequest &r) {
        noting = std::make_unique<ProgressNotingHost>(r.host, &progress);
        r.host = noting.get();
    };
    TabLoad run;
    qvtest::MainThreadCalls calls;
    start(path, run);
    ASSERT_TRUE(pumpUntil([&] { return run.callbacks == 1; }));
    const int counted = calls.count();

    static const QList<int> fixed = {8, 10, 12, 13, 14, 15, 95};
    int paced = 0;
    for (int v : progress)
        paced += fixed.contains(v) ? 0 : 1;
    EXPECT_EQ(progress.size() - paced, fixed.size());
    // panel with its bar, 8 to 13, 14, 15, 95, fill, Retrieve button, and
    // the end (hiding the bar, the last step)
    constexpr int kWindowSteps = 8;
    EXPECT_EQ(counted, kWindowSteps + paced);
    std::printf("main-thread calls per load: %d (%d paced progress pushes)\n", counted, paced);
    EXPECT_TRUE(run.book->LoadResult);
    EXPECT_EQ(hymn::PlayTimeTable::shared().users(), users + 1);
}

// Where the test closes the tab: at one of the eight checkpoints (the
// worker waits there until the tab is closed), after the last one, or after
// the load reported back.
struct ClosePoint {
    const char *name;
    int checkpoint;        // 1..8; 0: see state
    const char *waitAt;    // the state text to close at (checkpoint 0), or null: after the report
    const char *abortedIn; // the state of the "Aborted" text, or null: the load ends
};

void PrintTo(const ClosePoint &p, std::ostream *os)
{
    *os << p.name;
}

const ClosePoint kClosePoints[] = {
    {"BeforeWordMaps", 1, nullptr, "Reading extracted data"},
    {"BeforeLinkKinds", 2, nullptr, "Building word dictionaries"},
    {"BeforeBlockNodes", 3, nullptr, "Building word dictionaries"},
    {"BeforeVerseNodes", 4, nullptr, "Filling TreeView books list"},
    {"BeforeConcordance", 5, nullptr, "Adding Chapter/Verse to TreeView"},
    {"BeforeLastProgress", 6, nullptr, "Creating word concordance"},
    {"BeforeFill", 7, nullptr, "Creating word concordance"},
    {"BeforeRetrieveButton", 8, nullptr, "Copying to main tab"},
    {"AfterTheLastCheckpoint", 0, "Adding Retrieve button", nullptr},
    {"AfterTheReport", 0, nullptr, nullptr},
};

class LoadClosingAt : public LoadClosingTest, public ::testing::WithParamInterface<ClosePoint>
{};

TEST_P(LoadClosingAt, TheTabIsQueuedOnceAndTheBookFreedOnce)
{
    const ClosePoint &at = GetParam();
    const QString path = writeHymnal(120);
    // The worker stops where the tab is to be closed until it is.
    Semaphore reached(0, 1), closed(0, 1);
    open->adjustLoad = [&](BookLoadRequest &r) {
        if (at.checkpoint > 0) {
            r.checkpointObserver = [&, n = at.checkpoint](int k) {
                if (k == n) {
                    reached.release();
                    closed.acquire();
                }
            };
        } else if (at.waitAt) {
            r.stateObserver = [&, s = QLatin1String(at.waitAt)](const QString &state) {
                if (state == s) {
                    reached.release();
                    closed.acquire();
                }
            };
        }
    };
    TabLoad run;
    start(path, run);
    if (at.checkpoint > 0 || at.waitAt)
        ASSERT_TRUE(pumpUntil([&] { return reached.available() > 0; }));
    else
        ASSERT_TRUE(pumpUntil([&] { return run.callbacks == 1; }));
    EXPECT_EQ(hymn::PlayTimeTable::shared().users(), users + 1);

    TAppPanel *p = panelOf(run);
    ASSERT_TRUE(p);
    const QPointer<TAppPanel> panel = p;
    const bool reported = run.callbacks == 1;
    closeTab(run);
    // A running load is left to the loader: the close command does not queue it.
    EXPECT_EQ(viewer->ClosingTabs()->isQueued(run.tab), reported);
    EXPECT_FALSE(viewer->Books().contains(run.book));
    closed.release();

    ASSERT_TRUE(pumpUntil([&] { return viewer->ClosingTabs()->isQueued(run.tab); }));
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents(); // anything the worker might still send
    EXPECT_EQ(viewer->ClosingTabs()->count(), 1);
    EXPECT_EQ(run.callbacks, reported ? 1 : 0);
    EXPECT_FALSE(run.calledBackAfterClose);
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->bk, run.book);
    auto *memo = panel->findChild<QPlainTextEdit *>();
    if (at.abortedIn) {
        EXPECT_FALSE(run.book->LoadResult);
        ASSERT_TRUE(memo);
        EXPECT_EQ(
            memo->toPlainText(),
            QStringLiteral("While performing \"%1\" an error occurred:\nAborted").arg(QLatin1String(at.abortedIn)));
        // Only the fill step ran before the last checkpoint.
        EXPECT_EQ(panel->GetTreeView()->topLevelItemCount() > 0, at.checkpoint == 8);
        EXPECT_EQ(panel->btRetrieveRV, nullptr);
    } else {
        EXPECT_TRUE(run.book->LoadResult);
        EXPECT_EQ(memo, nullptr);
        EXPECT_NE(panel->btRetrieveRV, nullptr);
    }
    EXPECT_EQ(panel->progress, nullptr);
    EXPECT_EQ(run.book->LoadDone.available(), 1);

    destroyQueued();
    EXPECT_TRUE(run.tab.isNull());
    EXPECT_TRUE(panel.isNull());
    EXPECT_EQ(viewer->ClosingTabs()->count(), 0);
    EXPECT_EQ(hymn::PlayTimeTable::shared().users(), users); // freed, and only once
    EXPECT_TRUE(viewer->Books().isEmpty());
    EXPECT_TRUE(ViewerTestAccess::loading(*viewer).loadbooks.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Each, LoadClosingAt, ::testing::ValuesIn(kClosePoints),
                         [](const ::testing::TestParamInfo<ClosePoint> &i) { return std::string(i.param.name); });

// Two books at a time opened and closed at random moments: whatever the
// moment, each tab is queued once and destroyed, each book freed once, and
// no callback comes after its tab was closed.
TEST_F(LoadClosingTest, OpenAndCloseAtRandomMoments)
{
    const QString path = writeHymnal(2000);
    // How long one load takes here sets the range of the close moments.
    TabLoad first;
    QElapsedTimer took;
    took.start();
    start(path, first);
    ASSERT_TRUE(pumpUntil([&] { return first.callbacks == 1; }));
    const qint64 loadUs = std::max<qint64>(took.nsecsElapsed() / 1000, 1000);
    closeTab(first);
    destroyQueued();
    ASSERT_EQ(hymn::PlayTimeTable::shared().users(), users);

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<qint64> moment(0, loadUs * 5 / 4);
    QElapsedTimer bound;
    bound.start();
    int iterations = 0, reported = 0;
    for (; iterations < 200 && bound.elapsed() < 60000; ++iterations) {
        TabLoad runs[2];
        for (TabLoad &r : runs)
            start(path, r);
        QElapsedTimer since;
        since.start();
        qint64 closeAt[2] = {moment(random), moment(random)};
        for (int done = 0; done < 2;) {
            done = 0;
            for (int i = 0; i < 2; ++i) {
                if (runs[i].closed) {
                    ++done;
                } else if (since.nsecsElapsed() / 1000 >= closeAt[i] && panelOf(runs[i])) {
                    closeTab(runs[i]);
                    ++done;
                }
            }
            QApplication::processEvents(QEventLoop::AllEvents, 1);
            ASSERT_LT(since.elapsed(), 60000);
        }
        // Each tab is queued by whoever may: the loader or the close command.
        ASSERT_TRUE(pumpUntil([&] {
            return viewer->ClosingTabs()->isQueued(runs[0].tab) && viewer->ClosingTabs()->isQueued(runs[1].tab);
        }));
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        EXPECT_EQ(viewer->ClosingTabs()->count(), 2);
        for (const TabLoad &r : runs) {
            EXPECT_LE(r.callbacks, 1);
            EXPECT_FALSE(r.calledBackAfterClose);
            reported += r.callbacks;
        }
        destroyQueued();
        EXPECT_TRUE(runs[0].tab.isNull() && runs[1].tab.isNull());
        ASSERT_EQ(hymn::PlayTimeTable::shared().users(), users);
        ASSERT_EQ(viewer->TabControlLeft()->count(), 2);
        ASSERT_TRUE(viewer->Books().isEmpty());
        if (HasFailure())
            break;
    }
    std::printf("%d iterations, %d of %d loads reported before their close\n", iterations, reported, 2 * iterations);
    EXPECT_GE(iterations, 20);
}
