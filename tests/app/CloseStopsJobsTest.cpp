// The main window's close ends the program within a second whatever job
// runs: each job is started through its window in the whole program, the
// main window is closed the way the window system closes it, and the time is
// taken until the program has ended (its loop over, the windows gone, the
// workers done), as the program's own end does it.
#include "tests/app/StartupFixture.h"

#include "book/writer/BookWriter.h"
#include "customization/hymn/DownloadForm.h"
#include "customization/hymn/PlayTimeScan.h"
#include "customization/settings/CustomizationForm.h"
#include "customization/tools/DirPicker.h"
#include "customization/tools/inspect/InspectFile.h"
#include "customization/tools/inspect/InspectThread.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"
#include "foundation/QXIO.h"
#include "foundation/ZlibStream.h"
#include "platform/core/Threads.h"
#include "platform/ui/RichView.h"
#include "search/ByReferenceForm.h"
#include "tests/book/BookTestUtil.h"
#include "tests/support/lib/HttpTestServer.h"
#include "tests/support/lib/TempDir.h"
#include "tests/support/lib/WindowSystemClose.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/ViewerTestAccess.h"
#include "viewer/open/OpenTab.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

using namespace qv;

namespace {

// Longer than any close may take, far shorter than the jobs alone.
constexpr qint64 kCloseLimitMs = 1500;

class CloseStopsJobsTest : public qvtest::StartupFixture
{
protected:
    void TearDown() override
    {
        setQuitting(false);
        StartupFixture::TearDown();
    }
    // After a program's end, for the next start in the same test.
    void reset()
    {
        DestroyProgramWindows();
        ResetConfigurationForTests();
        TBase::SetMainWindow(nullptr);
        setExceptionHandler(nullptr);
        setQuitting(false);
    }

    // The program's windows as the stages make them, and the first paint's
    // start-up step. setup runs before it, with the settings files read.
    void start(const std::function<void()> &setup = nullptr)
    {
        RunStartup(ProgramStages([] { QApplication::setQuitOnLastWindowClosed(false); }), [] { return 0; });
        ASSERT_NE(Viewer, nullptr);
        if (setup)
            setup();
        Viewer->FormPaint();
        qvtest::settle();
    }

    // Runs the program's loop; job starts once it runs (it may block, as a
    // click does whose handler waits). afterMs after running() first holds,
    // the main window is closed as the window system closes it. Returns the
    // ms from the close until the program has ended, or -1 when the job never
    // ran. stillRunning tells whether the job was still running at the close.
    qint64 closeWhileRunning(const std::function<void()> &job, const std::function<bool()> &running,
                             bool *stillRunning = nullptr, int afterMs = 500)
    {
        QElapsedTimer sinceRunning, sinceClose;
        std::optional<Watchdog> watchdog;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!sinceRunning.isValid()) {
                if (running())
                    sinceRunning.start();
                return;
            }
            if (sinceRunning.elapsed() < afterMs)
                return;
            watch.stop();
            if (stillRunning)
                *stillRunning = running();
            watchdog.emplace();
            sinceClose.start();
            qvtest::closeAsWindowSystem(Viewer);
        });
        watch.start();
        QTimer::singleShot(0, Viewer, job);
        // Only against a hang: ends a program that a job never lets end.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-2); });
        guard.start(90000);
        RunProgramLoop({});
        EndProgram();
        watch.stop();
        guard.stop();
        const qint64 ms = sinceClose.isValid() ? sinceClose.elapsed() : -1;
        watchdog.reset();
        std::printf("[ close    ] the program ended %lld ms after the close\n", static_cast<long long>(ms));
        return ms;
    }

    // An end that never comes (a join that waits forever, where no timer
    // runs) fails the run instead of hanging it.
    class Watchdog
    {
    public:
        Watchdog()
            : thread_([this] {
                  std::unique_lock lock(m_);
                  if (!ended_.wait_for(lock, std::chrono::seconds(60), [this] { return done_; })) {
                      std::fprintf(stderr, "The program did not end within 60 s of the close\n");
                      std::abort();
                  }
              })
        {}
        ~Watchdog()
        {
            {
                std::lock_guard lock(m_);
                done_ = true;
            }
            ended_.notify_all();
            thread_.join();
        }

    private:
        std::mutex m_;
        std::condition_variable ended_;
        bool done_ = false;
        std::thread thread_;
    };

    static void click(QWidget *w)
    {
        ASSERT_TRUE(w && w->isVisible() && w->isEnabled()) << (w ? w->objectName().toStdString() : "none");
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
    }
    static void setOption(const QString &key, const QString &value)
    {
        HomeIni->WriteString(QStringLiteral("Options"), key, value);
        HomeIni->UpdateFile();
    }
    static void writeBook(const QString &name, const QString &abbrev)
    {
        const QString source =
            QStringLiteral("@name %1\n@abbrev %2\n@tiers Books; Chapters\n"
                           "= Genesis | abbr=Gen\n"
                           "== Genesis 1 | abbr=1\n"
                           "[1] <p>In the beginning God created the heaven and the earth.\n"
                           "[2] <p>And the love of God was upon the waters.\n"
                           "== Genesis 2 | abbr=2\n"
                           "[1] <p>Thus the heavens and the earth were finished, with joy and love.\n"
                           "[2] <p>A lovely garden, and a river to water it.\n")
                .arg(name, abbrev);
        ASSERT_TRUE(qvtest::writeFile(HomePath + u'/' + name + QStringLiteral(".quorvel"),
                                      WriteBookBytes(qvtest::compileSource(source))));
        IO::InitMaps();
    }
    // Ticks the books on the Open tab and presses Open.
    static void openBooks(const QStringList &names)
    {
        OpenTab *open = OpenTab::of(Viewer);
        ASSERT_TRUE(open);
        open->UpdateBooks();
        for (QCheckBox *cb : open->bookBoxes())
            for (const QString &n : names)
                if (cb->text().contains(n))
                    click(cb);
        QTest::mouseClick(Viewer->btOpen(), Qt::LeftButton);
        ASSERT_TRUE(qvtest::waitFor([&] {
            return Viewer->Books().size() == names.size() && ViewerTestAccess::loading(*Viewer).OpeningBooks == 0;
        }));
    }
    static void showCustomization()
    {
        QTest::mouseClick(ViewerTestAccess::utility(*Viewer).btCustomization, Qt::LeftButton);
        qvtest::settle();
        ASSERT_TRUE(Customization && Customization->isVisible());
    }

    qvtest::HttpTestServer server;
};

// A main-thread web request that waits on a server: the window system's
// close reaches the program while the request waits, and the request ends.
TEST_F(CloseStopsJobsTest, AWebRequestOnTheMainThreadEndsAtTheClose)
{
    const QByteArray page(20000, 'x');
    const struct {
        const char *what;
        std::function<void(qvtest::HttpTestServer &)> serve; // the server's answer
        std::function<void()> job;                           // through the window
    } cases[] = {
        {"the lectionary from a trickling server",
         [&](qvtest::HttpTestServer &server) { server.addTrickle("/cgi-bin/Scheduler", page, 100); },
         [] {
             QTest::mouseClick(Viewer->btByRef(), Qt::LeftButton);
             QTest::mouseClick(ByReference->btFetch, Qt::LeftButton);
         }},
        {"the lectionary from a stalled server",
         [&](qvtest::HttpTestServer &server) { server.addStalled("/cgi-bin/Scheduler", page); },
         [] {
             QTest::mouseClick(Viewer->btByRef(), Qt::LeftButton);
             QTest::mouseClick(ByReference->btFetch, Qt::LeftButton);
         }},
        {"the hymn lists from a trickling server",
         [&](qvtest::HttpTestServer &server) { server.addTrickle("/HYX_License.csv", page, 100); },
         [] {
             showCustomization();
             QTest::mouseClick(Customization->btHYXUpdate, Qt::LeftButton);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::HttpTestServer own;
        c.serve(own);
        start([&] {
            setOption(QStringLiteral("Lectionary"), own.url(QString()));
            setOption(QStringLiteral("UpdateServer"), own.url(QStringLiteral("/")));
        });
        bool inJob = false, stillRunning = false;
        const qint64 ms = closeWhileRunning(
            [&] {
                inJob = true;
                c.job();
                inJob = false;
            },
            [&] { return inJob && own.bytesStreamed() + own.requests().size() > 0; }, &stillRunning);
        EXPECT_TRUE(stillRunning);
        EXPECT_GE(ms, 0);
        EXPECT_LT(ms, kCloseLimitMs);
        reset();
    }
}

// "Available Files" reads the book list on a worker while the download
// window waits for it: the close ends the worker's wait on the server too.
TEST_F(CloseStopsJobsTest, TheBookListFromATricklingServerEndsAtTheClose)
{
    qvtest::HttpTestServer own;
    own.addTrickle("/books/available", QByteArray(20000, 'x'), 100);
    start([&] { setOption(QStringLiteral("UpdateServer"), own.url(QStringLiteral("/"))); });
    bool stillRunning = false;
    const qint64 ms = closeWhileRunning(
        [] {
            showCustomization();
            QTest::mouseClick(Customization->btAvailable, Qt::LeftButton);
        },
        [&] { return Download && Download->isListing() && own.bytesStreamed() > 0; }, &stillRunning);
    EXPECT_TRUE(stillRunning);
    EXPECT_GE(ms, 0);
    EXPECT_LT(ms, kCloseLimitMs);
}

// Many references retrieved into one tab: the close stops the retrieval
// between two lines and nothing more is laid out for a program that ends.
TEST_F(CloseStopsJobsTest, AReferenceRetrievalEndsAtTheClose)
{
    start([] {
        writeBook(QStringLiteral("Alpha Bible"), QStringLiteral("AB"));
        writeBook(QStringLiteral("Beta Bible"), QStringLiteral("BT"));
    });
    openBooks({QStringLiteral("Alpha Bible"), QStringLiteral("Beta Bible")});
    QTest::mouseClick(Viewer->btByRef(), Qt::LeftButton);
    qvtest::settle();
    ASSERT_TRUE(ByReference->isVisible());
    click(ByReference->cbTabPer); // one combined tab
    ASSERT_FALSE(ByReference->cbTabPer->isChecked());
    // A long list pasted into the input.
    QStringList refs;
    for (int i = 0; i < 20000; ++i)
        refs << QStringLiteral("Gen %1:%2").arg(1 + i % 2).arg(1 + (i / 2) % 2);
    QApplication::clipboard()->setText(refs.join(QLatin1Char('\n')));
    ByReference->Memo1->setFocus();
    QTest::keyClick(ByReference->Memo1, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(ByReference->btRetrieve->isEnabled());
    bool stillRunning = false;
    const qint64 ms =
        closeWhileRunning([] { QTest::mouseClick(ByReference->btRetrieve, Qt::LeftButton); },
                          [] { return ByReference && ByReference->btCancel->isVisible(); }, &stillRunning);
    EXPECT_TRUE(stillRunning);
    EXPECT_GE(ms, 0);
    EXPECT_LT(ms, kCloseLimitMs);
}

// The status check on its thread, against a server that trickles its answer.
TEST_F(CloseStopsJobsTest, TheStatusCheckEndsAtTheClose)
{
    server.addTrickle("/QuorvellanthineWin.version", QByteArray(20000, 'v'), 100);
    start([&] { setOption(QStringLiteral("UpdateServer"), server.url(QStringLiteral("/"))); });
    bool stillRunning = false;
    const qint64 ms = closeWhileRunning([] {}, [&] { return server.bytesStreamed() > 0; }, &stillRunning);
    EXPECT_TRUE(stillRunning);
    EXPECT_GE(ms, 0);
    EXPECT_LT(ms, kCloseLimitMs);
    EXPECT_LT(server.bytesStreamed(), 1000) << "the check went on after the close";
}

// Downloads of ticked books, each from a server that trickles it.
TEST_F(CloseStopsJobsTest, ABookDownloadEndsAtTheClose)
{
    server.addFixture("/books/available", "20000 Far Bible.quorvel\n");
    server.addTrickle("/books/Far%20Bible.quorvel", QByteArray(20000, 'b'), 100);
    start([&] { setOption(QStringLiteral("UpdateServer"), server.url(QStringLiteral("/"))); });
    showCustomization();
    QTest::mouseClick(Customization->btAvailable, Qt::LeftButton);
    ASSERT_TRUE(qvtest::waitFor([] { return Download->isVisible() && Download->offerBoxes().size() == 1; }));
    click(Download->offerBoxes().first());
    bool stillRunning = false;
    const qint64 ms = closeWhileRunning([] { QTest::mouseClick(Download->btDownload, Qt::LeftButton); },
                                        [&] { return server.bytesStreamed() > 0; }, &stillRunning);
    EXPECT_TRUE(stillRunning);
    EXPECT_GE(ms, 0);
    EXPECT_LT(ms, kCloseLimitMs);
    EXPECT_FALSE(QFileInfo::exists(HomePath + QStringLiteral("/Far Bible.quorvel")));
}

// The play-time scan over many files it cannot read (each followed by a
// pause), and over a file whose read does not return (a stalled mount): the
// close waits for the first briefly and leaves the second to the system.
TEST_F(CloseStopsJobsTest, ThePlayTimeScanEndsAtTheClose)
{
    qvtest::TempDir media;
    for (int i = 1; i <= 40; ++i)
        ASSERT_TRUE(qvtest::writeFile(media.file(QStringLiteral("%1 Hymn.mp3").arg(i)), QByteArray(4096, 'm')));
    PlayTimeScan &scan = PlayTimesScan();
    const PlayTimeScan::Measure probe = scan.measure;
    std::atomic<bool> release{false};
    const PlayTimeScan::Measure stalled = [&release](const QString &, const std::function<bool()> &) -> qint64 {
        while (!release) // deaf to the cancel, as a read held by the system is
            QThread::msleep(2);
        return 30000;
    };
    const struct {
        const char *what;
        const PlayTimeScan::Measure &measure;
    } cases[] = {{"files it cannot read", probe}, {"a read that does not return", stalled}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        release = false;
        scan.measure = c.measure;
        start();
        showCustomization();
        Customization->edAudio->setFocus();
        Customization->edAudio->selectAll();
        QTest::keyClicks(Customization->edAudio, media.path());
        QTest::mouseClick(Customization->btSave, Qt::LeftButton);
        qvtest::settle();
        showCustomization();
        bool stillRunning = false;
        const qint64 ms = closeWhileRunning([] { QTest::mouseClick(Customization->btPlayTimes, Qt::LeftButton); },
                                            [&scan] { return scan.running(); }, &stillRunning);
        EXPECT_TRUE(stillRunning);
        EXPECT_GE(ms, 0);
        EXPECT_LT(ms, kCloseLimitMs);
        release = true;
        EXPECT_TRUE(qvtest::waitFor([&scan] { return !scan.running(); }));
        scan.measure = probe;
        reset();
    }
}

// The directory picker's search from the machine's root folder, as the
// picker offers it.
TEST_F(CloseStopsJobsTest, ThePickersSearchEndsAtTheClose)
{
    start();
    showCustomization();
    QTest::mouseClick(Customization->btAudio, Qt::LeftButton);
    ASSERT_TRUE(DirectoryPicker->isVisible());
    QListWidgetItem *root = nullptr;
    for (int i = 0; i < DirectoryPicker->lbRoots->count(); ++i)
        if (DirectoryPicker->lbRoots->item(i)->data(Qt::UserRole).toString() == QLatin1String("/"))
            root = DirectoryPicker->lbRoots->item(i);
    ASSERT_TRUE(root) << "the picker offers no root folder";
    DirectoryPicker->lbRoots->scrollToItem(root);
    const QRect r = DirectoryPicker->lbRoots->visualItemRect(root);
    QTest::mouseClick(DirectoryPicker->lbRoots->viewport(), Qt::LeftButton, {},
                      QPoint(r.left() + r.height() / 2, r.center().y()));
    ASSERT_EQ(root->checkState(), Qt::Checked);
    bool stillRunning = false;
    const qint64 ms = closeWhileRunning([] { QTest::mouseClick(DirectoryPicker->btSearch, Qt::LeftButton); },
                                        [] { return DirectoryPicker->searchRunning(); }, &stillRunning);
    EXPECT_TRUE(stillRunning);
    EXPECT_GE(ms, 0);
    EXPECT_LT(ms, kCloseLimitMs);
}

// The file inspector's dump of a large unpacked file.
TEST_F(CloseStopsJobsTest, TheInspectorsJobEndsAtTheClose)
{
    start([] {
        ASSERT_TRUE(qvtest::writeFile(HomePath + QStringLiteral("/huge.quorvel"),
                                      deflateZlib(QByteArray(48 * 1024 * 1024, 'q'))));
        IO::InitMaps();
    });
    QTest::mouseClick(ViewerTestAccess::utility(*Viewer).btInspectFile, Qt::LeftButton);
    qvtest::settle();
    TInspectFileForm *w = InspectFileForm;
    ASSERT_TRUE(w && w->isVisible());
    const auto choose = [](QComboBox *box, const QString &prefix) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i <= box->count() && !box->currentText().startsWith(prefix); ++i)
            QTest::keyClick(box, Qt::Key_Down);
        return box->currentText().startsWith(prefix);
    };
    ASSERT_TRUE(choose(w->cbDirectory, QStringLiteral("Data Folder")));
    ASSERT_TRUE(choose(w->cbFileList, QStringLiteral("huge.quorvel")));
    click(w->cbUnzip);
    bool stillRunning = false;
    const qint64 ms =
        closeWhileRunning([w] { click(w->rbBin16); }, [w] { return w->fmtthrd->running(); }, &stillRunning, 300);
    EXPECT_TRUE(stillRunning);
    EXPECT_GE(ms, 0);
    EXPECT_LT(ms, kCloseLimitMs);
}

} // namespace
