// Closing a contents tab while its book loads: the load stops at its next
// checkpoint (or ends after its last one) and queues the tab itself; the
// tab is queued once, its book freed once and the opener never hears of it.
// Also how many times a load waits for the main thread, and the end of the
// program: books of closed tabs still waiting and of loads the quitting
// program cut short are freed, never while a list of the window holds them.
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
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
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
    void holdLoadingBook(std::shared_ptr<LoadingBook> book) override { inner_->holdLoadingBook(std::move(book)); }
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

    QString writeHymnal(int verses, const QString &file = QStringLiteral("Hymns.quorvel"))
    {
        BookImage image = qvtest::compileSource(hymnalSource(verses));
        image.ptrs.flags |= bfHymnal;
        const QString path = HomePath + u'/' + file;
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
    // Closes the main window as the user does; its close pumps no time away
    // (the test clock stands still).
    void closeWindow()
    {
        ViewerTestAccess::shutdown(*viewer).shutdownPumpMs = 0;
        ViewerTestAccess::shutdown(*viewer).shutdownSleepMs = 0;
        viewer->close();
        ASSERT_TRUE(viewer->Closing());
    }
    // Live books: each open hymnal is a user of the play-time table.
    int liveBooks() const { return hymn::PlayTimeTable::shared().users() - users; }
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
    // A set number of rounds, whatever the machine's speed (a sanitizer
    // build takes several times as long for each).
    constexpr int kIterations = 50;
    int iterations = 0, reported = 0;
    for (; iterations < kIterations; ++iterations) {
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
}

// The user closes a book's tab and then the main window before the tab's
// closing steps have had a turn (or after the first only): nothing of the
// tab is taken apart after the close, and its book is freed when the window
// goes. A load still running when its tab closed hands its book to the tab
// even after the window closed.
struct EndCase {
    const char *name;
    bool key;      // Ctrl+F4 in the contents tree, else the tab's close button
    int holdAt;    // the load is held at this checkpoint while its tab closes; 0: loaded first
    bool unlisted; // the tab's first closing step ran before the window closed
};

void PrintTo(const EndCase &c, std::ostream *os)
{
    *os << c.name;
}

class ClosedTabAtTheEnd : public LoadClosingTest, public ::testing::WithParamInterface<EndCase>
{};

TEST_P(ClosedTabAtTheEnd, ItsBookIsFreedWhenTheWindowGoes)
{
    const EndCase &c = GetParam();
    const QString path = writeHymnal(120);
    Semaphore reached(0, 1), go(0, 1);
    if (c.holdAt > 0)
        open->adjustLoad = [&](BookLoadRequest &r) {
            r.checkpointObserver = [&, n = c.holdAt](int k) {
                if (k == n) {
                    reached.release();
                    go.acquire();
                }
            };
        };
    TabLoad run;
    start(path, run);
    ASSERT_TRUE(pumpUntil([&] { return c.holdAt > 0 ? reached.available() > 0 : run.callbacks == 1; }));
    TAppPanel *p = panelOf(run);
    ASSERT_TRUE(p);
    if (c.key) {
        run.closed = true;
        QTest::keyClick(p->GetTreeView(), Qt::Key_F4, Qt::ControlModifier);
    } else {
        closeTab(run);
    }
    ASSERT_TRUE(p->Closing);
    // Closed, not yet taken apart: the queue's timer has had no turn.
    EXPECT_EQ(viewer->ClosingTabs()->isQueued(run.tab), c.holdAt == 0);
    EXPECT_FALSE(viewer->Books().contains(run.book));
    EXPECT_EQ(liveBooks(), 1);
    if (c.unlisted) {
        clock.advanceMs(TabClosingQueue::kCloseDelayMs);
        viewer->ClosingTabs()->poll();
        ASSERT_FALSE(viewer->ClosingTabs()->isQueued(run.tab));
        ASSERT_TRUE(viewer->ClosingTabs()->isPending(run.tab)); // being taken apart
        EXPECT_EQ(liveBooks(), 1);
    }

    closeWindow();
    if (c.holdAt > 0) {
        go.release();
        ASSERT_TRUE(pumpUntil([&] { return run.book->LoadDone.available() == 1; }));
        EXPECT_FALSE(viewer->ClosingTabs()->isQueued(run.tab)); // kept for the end only
        EXPECT_EQ(run.callbacks, 0);
    }
    // The queue's turns, as its timer would give them, long after the tab
    // fell due.
    clock.advanceMs(TabClosingQueue::kCloseDelayMs);
    for (int s = 0; s <= TabClosingQueue::kSteps; ++s) {
        clock.advanceMs(TabClosingQueue::kStepPauseMs);
        viewer->ClosingTabs()->poll();
        QApplication::processEvents();
    }
    EXPECT_TRUE(run.tab); // nothing is taken apart after the close
    EXPECT_EQ(liveBooks(), 1);

    viewer.reset();
    EXPECT_EQ(liveBooks(), 0);
}

const EndCase kEndCases[] = {
    {"ClosedWithItsButton", false, 0, false},
    {"ClosedWithCtrlF4InItsTree", true, 0, false},
    {"ClosedWhileItLoadsTheLoadEndingAfterTheWindowClosed", false, 3, false},
    {"ClosedAndItsFirstStepRun", false, 0, true},
};

INSTANTIATE_TEST_SUITE_P(Each, ClosedTabAtTheEnd, ::testing::ValuesIn(kEndCases),
                         [](const ::testing::TestParamInfo<EndCase> &i) { return std::string(i.param.name); });

// Two books opened together from the Open tab (the load indicator lists
// them) while the program ends: their loads are cut short before their last
// step. A book stays alive while the window lists it and is freed once
// neither the window nor its load holds it, whichever lets go first.
struct QuitCase {
    const char *name;
    bool withPanel;   // held after the panel step (the panel points at the book), else before it
    bool windowFirst; // the window goes while the loads are still held
};

void PrintTo(const QuitCase &c, std::ostream *os)
{
    *os << c.name;
}

class LoadsCutShort : public LoadClosingTest, public ::testing::WithParamInterface<QuitCase>
{};

TEST_P(LoadsCutShort, ABookOutlivesTheWindowsListsAndNoMore)
{
    const QuitCase &c = GetParam();
    writeHymnal(120, QStringLiteral("Hymns A.quorvel"));
    writeHymnal(120, QStringLiteral("Hymns B.quorvel"));
    IO::InitMaps();
    Semaphore reached(0, 2), go(0, 2);
    open->adjustLoad = [&](BookLoadRequest &r) {
        auto hold = [&reached, &go] {
            reached.release();
            go.acquire();
        };
        if (c.withPanel)
            r.checkpointObserver = [hold](int k) {
                if (k == 1)
                    hold();
            };
        else
            r.stateObserver = [hold](const QString &s) {
                if (s == QLatin1String("Reading input file"))
                    hold();
            };
    };
    ViewerTestAccess::startup(*viewer).initcalled = true;
    open->UpdateBooks();
    int ticked = 0;
    for (QCheckBox *cb : open->bookBoxes()) {
        if (!QFileInfo(cb->property("TagString").toString()).fileName().startsWith(QLatin1String("Hymns ")))
            continue;
        QTest::mouseClick(cb, Qt::LeftButton, {}, QPoint(8, cb->height() / 2));
        ASSERT_TRUE(cb->isChecked());
        ++ticked;
    }
    ASSERT_EQ(ticked, 2);
    QTest::mouseClick(viewer->btOpen(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return reached.available() == 2; }));
    const QList<Book *> listed = ViewerTestAccess::loading(*viewer).loadbooks;
    ASSERT_EQ(listed.size(), 2);

    // As the program ends: quitting first, so no load gets the main thread again.
    struct Unquit {
        ~Unquit() { setQuitting(false); }
    } unquit;
    setQuitting(true);
    if (c.windowFirst) {
        viewer.reset();
        go.release(2);
        ASSERT_TRUE(waitForWorkers(60000));
    } else {
        go.release(2);
        ASSERT_TRUE(waitForWorkers(60000));
        EXPECT_EQ(liveBooks(), 2); // the window still lists them
        EXPECT_EQ(ViewerTestAccess::loading(*viewer).loadbooks, listed);
        for (Book *b : listed)
            EXPECT_FALSE(b->LoadResult);
        viewer.reset();
    }
    EXPECT_EQ(liveBooks(), 0);
}

const QuitCase kQuitCases[] = {
    {"BeforeThePanelTheLoadsEndFirst", false, false},
    {"BeforeThePanelTheWindowGoesFirst", false, true},
    {"WithThePanelTheLoadsEndFirst", true, false},
    {"WithThePanelTheWindowGoesFirst", true, true},
};

INSTANTIATE_TEST_SUITE_P(Each, LoadsCutShort, ::testing::ValuesIn(kQuitCases),
                         [](const ::testing::TestParamInfo<QuitCase> &i) { return std::string(i.param.name); });
