// The main window's close ends the program whatever job runs: each job is
// started through its window in the whole program and held in a state where
// it must still run (a server that trickles, a gate only its cancel opens, a
// step of its own progress); the main window is closed there the way the
// window system closes it. Each case checks what the close did: the job
// stopped short of its end, nothing more was laid out, the program ended
// (its loop over, the windows gone, the workers done). How soon is a figure
// of the close benchmark, not a check here.
#include "tests/app/StartupFixture.h"

#include "book/render/LinkRules.h"
#include "book/writer/BookWriter.h"
#include "customization/hymn/DownloadForm.h"
#include "customization/hymn/PlayTimeScan.h"
#include "customization/settings/CustomizationForm.h"
#include "customization/tools/DirPicker.h"
#include "customization/tools/inspect/InspectDumpView.h"
#include "customization/tools/inspect/InspectFile.h"
#include "customization/tools/inspect/InspectThread.h"
#include "foundation/Configuration.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"
#include "foundation/QXIO.h"
#include "foundation/ZlibStream.h"
#include "platform/core/Threads.h"
#include "platform/ui/RichView.h"
#include "platform/ui/TabControl.h"
#include "search/ByReferenceForm.h"
#include "search/reference/Lectionary.h"
#include "search/reference/ReferenceRetrieval.h"
#include "tests/app/ProgramClose.h"
#include "tests/book/BookTestUtil.h"
#include "tests/support/lib/HttpTestServer.h"
#include "tests/support/lib/TempDir.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/ViewerTestAccess.h"
#include "viewer/open/OpenTab.h"
#include "viewer/reading/ViewerBookHost.h"
#include "viewer/updates/StatusCheck.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <QTreeWidget>

#include <atomic>
#include <functional>
#include <optional>
#include <utility>

using namespace qv;

namespace {

// A wait that only a cancel or a close ends (ms).
constexpr int kUntilCancelled = 10 * 60 * 1000;

class CloseStopsJobsTest : public qvtest::StartupFixture
{
protected:
    void TearDown() override
    {
        ReferenceRetrieval::lineDone = nullptr;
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
    // start-up step. Every call the program makes goes to a server of the
    // test's; setup runs before the first paint, with the settings files read.
    void start(const std::function<void()> &setup = nullptr)
    {
        RunStartup(ProgramStages([] { QApplication::setQuitOnLastWindowClosed(false); }), [] { return 0; });
        ASSERT_NE(Viewer, nullptr);
        setOption(QStringLiteral("UpdateServer"), server.url(QStringLiteral("/")));
        setOption(QStringLiteral("Lectionary"), server.url(QString()));
        if (setup)
            setup();
        Viewer->FormPaint();
        qvtest::settle();
    }

    // What every close must come to; a job cut short by it tells the user nothing.
    void expectEnded(const qvtest::ProgramClose &close)
    {
        EXPECT_TRUE(close.asked()) << "the job never reached the state the close is asked in";
        EXPECT_FALSE(close.hung()) << "the close did not end the program: its hang guard did";
        EXPECT_TRUE(close.ended()) << "a job outlived the program";
        for (const auto &m : std::exchange(fakes.messages.shown, {}))
            ADD_FAILURE() << "said: " << m.title.toStdString() << ": " << m.text.toStdString();
    }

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
    // How often the server was asked for path.
    static int asked(const qvtest::HttpTestServer &s, const QByteArray &path)
    {
        int n = 0;
        for (const auto &r : s.requests())
            n += r.path == path ? 1 : 0;
        return n;
    }
    static QStringList homeFiles()
    {
        return QDir(HomePath).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    static void writeBook(const QString &name, const QString &abbrev)
    {
        const QString source = qvtest::smallBookSource(name, abbrev);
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

    // Answers every call the program makes that a case does not serve itself.
    qvtest::HttpTestServer server;
};

// A main-thread web request waiting on a server: the window system's close
// reaches the program while the request waits, and the request ends. The
// calls' own time-outs are longer than the hang guard, so only the close can
// end them.
TEST_F(CloseStopsJobsTest, AWebRequestOnTheMainThreadEndsAtTheClose)
{
    const QByteArray page(20000, 'x');
    const auto restore = qScopeGuard([timeout = lectionary::TimeoutMs] { lectionary::TimeoutMs = timeout; });
    lectionary::TimeoutMs = kUntilCancelled;
    const auto fetchLectionary = [] {
        QTest::mouseClick(Viewer->btByRef(), Qt::LeftButton);
        QTest::mouseClick(ByReference->btFetch, Qt::LeftButton);
    };
    const auto lectionaryUntouched = [] {
        ASSERT_TRUE(ByReference);
        EXPECT_TRUE(ByReference->Memo1->toPlainText().trimmed().isEmpty()) << "the fetch wrote into the input";
    };
    const struct {
        const char *what;
        QByteArray path;
        bool trickle; // else stalled: half the answer, then nothing
        std::function<void()> job;
        std::function<void()> atLoopEnd;
    } cases[] = {
        {"the lectionary from a trickling server", "/cgi-bin/Scheduler", true, fetchLectionary, lectionaryUntouched},
        {"the lectionary from a stalled server", "/cgi-bin/Scheduler", false, fetchLectionary, lectionaryUntouched},
        {"the hymn lists from a trickling server", "/HYX_License.csv", true,
         [] {
             showCustomization();
             QTest::mouseClick(Customization->btHYXUpdate, Qt::LeftButton);
         },
         [] {
             EXPECT_FALSE(QFileInfo::exists(HomePath + QStringLiteral("/HYX_License.csv")));
             EXPECT_FALSE(QFileInfo::exists(HomePath + QStringLiteral("/HYX_Links.txt")));
         }},
        {"a web tab's page from a stalled server", "/page.html", false,
         [] {
             Configuration->UseEdge = false; // the light viewer, which fetches the page on the main thread
             BookHostOf(*Viewer).OpenURL(UpdateServerBase() + QStringLiteral("page.html"), links::OpenType::otLogic);
         },
         nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<qvtest::HttpTestServer> own(std::in_place);
        if (c.trickle)
            own->addTrickle(c.path, page, 100);
        else
            own->addStalled(c.path, page);
        start([&] {
            setOption(QStringLiteral("Lectionary"), own->url(QString()));
            setOption(QStringLiteral("UpdateServer"), own->url(QStringLiteral("/")));
        });
        bool inJob = false;
        qvtest::ProgramClose close;
        close.job = [&] {
            inJob = true;
            c.job();
            inJob = false;
        };
        close.ready = [&] { return own && inJob && (c.trickle ? own->bytesStreamed() > 0 : asked(*own, c.path) > 0); };
        close.letGo = [&] { own.reset(); }; // the server gone, the call ends
        close.atLoopEnd = c.atLoopEnd;
        close.run();
        expectEnded(close);
        EXPECT_FALSE(inJob);
        reset();
    }
}

// "Available Files" reads the book list on a worker while the download
// window waits for it: the close ends the worker's wait on the server too,
// and no offer is laid out.
TEST_F(CloseStopsJobsTest, TheBookListFromATricklingServerEndsAtTheClose)
{
    server.addTrickle("/books/available", QByteArray(20000, 'x'), 100);
    start();
    qvtest::ProgramClose close;
    close.job = [] {
        showCustomization();
        QTest::mouseClick(Customization->btAvailable, Qt::LeftButton);
    };
    // The status check at the start asks for the list as well.
    close.ready = [&] { return Download && Download->isListing() && asked(server, "/books/available") >= 2; };
    close.atLoopEnd = [] {
        ASSERT_TRUE(Download);
        EXPECT_TRUE(Download->offerBoxes().isEmpty());
    };
    close.run();
    expectEnded(close);
}

// Many references retrieved into one tab, the close coming after a few
// lines: the retrieval takes no further line, and nothing is laid out for a
// program that ends.
TEST_F(CloseStopsJobsTest, AReferenceRetrievalEndsAtTheClose)
{
    constexpr int kReferences = 20000;
    constexpr int kCloseAfter = 50;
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
    for (int i = 0; i < kReferences; ++i)
        refs << QStringLiteral("Gen %1:%2").arg(1 + i % 2).arg(1 + (i / 2) % 2);
    QApplication::clipboard()->setText(refs.join(QLatin1Char('\n')));
    ByReference->Memo1->setFocus();
    QTest::keyClick(ByReference->Memo1, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(ByReference->btRetrieve->isEnabled());

    qvtest::ProgramClose close;
    int done = 0;
    bool closing = false;
    // The retrieval waits after its line until the close has come in.
    ReferenceRetrieval::lineDone = [&](int lines) {
        done = lines;
        if (lines != kCloseAfter)
            return;
        close.askClose();
        closing = qvtest::waitFor([] { return !Viewer || Viewer->Closing(); });
    };
    close.job = [] { QTest::mouseClick(ByReference->btRetrieve, Qt::LeftButton); };
    close.atLoopEnd = [] {
        TAppPanel *combined = nullptr;
        for (TabControl *tc : {Viewer->TabControlLeft(), Viewer->TabControlRight(), Viewer->TabControlBottom()})
            for (int i = 0; i < tc->count(); ++i)
                if (auto *p = qobject_cast<TAppPanel *>(tc->item(i)->tagObject()); p && p->PanelKind == ptReference)
                    combined = p;
        ASSERT_TRUE(combined && combined->GetRichView());
        RichView *view = combined->GetRichView();
        EXPECT_GT(view->richDocument().count(), 0) << "the lines before the close found nothing";
        EXPECT_TRUE(view->document()->isEmpty()) << "the tab was laid out for a program that ends";
    };
    close.run();
    expectEnded(close);
    EXPECT_TRUE(closing) << "the close never reached the retrieval";
    EXPECT_EQ(done, kCloseAfter) << "the retrieval went on after the close";
}

// The status check on its thread, against a server that trickles its
// answer: the close ends the check's request, and nothing is stored.
TEST_F(CloseStopsJobsTest, TheStatusCheckEndsAtTheClose)
{
    server.addTrickle("/QuorvellanthineWin.version", QByteArray(20000, 'v'), 100);
    start();
    qvtest::ProgramClose close;
    close.ready = [&] { return server.bytesStreamed() > 0; };
    close.run();
    expectEnded(close);
    EXPECT_EQ(asked(server, "/books/available"), 0) << "the check asked on after the close";
    EXPECT_TRUE(HomeIni->ReadString(QStringLiteral("Options"), QStringLiteral("LastUpdtCk"), QString()).isEmpty());
}

// The download of a ticked book from a server that trickles it: the close
// ends it, and the home folder keeps nothing of it.
TEST_F(CloseStopsJobsTest, ABookDownloadEndsAtTheClose)
{
    server.addFixture("/books/available", "20000 Far Bible.quorvel\n");
    server.addTrickle("/books/Far%20Bible.quorvel", QByteArray(20000, 'b'), 100);
    start();
    showCustomization();
    QTest::mouseClick(Customization->btAvailable, Qt::LeftButton);
    ASSERT_TRUE(qvtest::waitFor([] { return Download->isVisible() && Download->offerBoxes().size() == 1; }));
    click(Download->offerBoxes().first());
    const QStringList before = homeFiles();
    qvtest::ProgramClose close;
    close.job = [] { QTest::mouseClick(Download->btDownload, Qt::LeftButton); };
    close.ready = [&] { return Download->isDownloading() && server.bytesStreamed() > 0; };
    close.run();
    expectEnded(close);
    EXPECT_EQ(homeFiles(), before);
}

// The play-time scan held where only its cancel lets it go on: in the pause
// after a file it cannot read, the close ends the scan with no further file
// measured; in a read that does not return (a stalled mount), deaf to the
// cancel, the close does not wait for it but leaves it to the system.
TEST_F(CloseStopsJobsTest, ThePlayTimeScanEndsAtTheClose)
{
    qvtest::TempDir media;
    for (int i = 1; i <= 40; ++i)
        ASSERT_TRUE(qvtest::writeFile(media.file(QStringLiteral("%1 Hymn.mp3").arg(i)), QByteArray(4096, 'm')));
    PlayTimeScan &scan = PlayTimesScan();
    const PlayTimeScan::Measure probe = scan.measure;
    const auto restore = qScopeGuard([&scan, probe, pause = scan.errorPauseMs] {
        scan.measure = probe;
        scan.errorPauseMs = pause;
    });
    std::atomic<bool> entered{false}, release{false};
    const PlayTimeScan::Measure stalled = [&](const QString &, const std::function<bool()> &) -> qint64 {
        entered = true;
        while (!release) // deaf to the cancel, as a read held by the system is
            QThread::msleep(2);
        return 30000;
    };
    const struct {
        const char *what;
        const PlayTimeScan::Measure &measure;
        bool heedsCancel;
    } cases[] = {{"files it cannot read", probe, true}, {"a read that does not return", stalled, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        entered = false;
        release = false;
        scan.measure = c.measure;
        scan.errorPauseMs = kUntilCancelled;
        start();
        showCustomization();
        Customization->edAudio->setFocus();
        Customization->edAudio->selectAll();
        QTest::keyClicks(Customization->edAudio, media.path());
        QTest::mouseClick(Customization->btSave, Qt::LeftButton);
        qvtest::settle();
        showCustomization();
        int errors = 0;
        bool finished = false;
        const QMetaObject::Connection said = QObject::connect(&scan, &PlayTimeScan::progress, [&](const QString &text) {
            if (text.startsWith(QLatin1String("Err: ")))
                ++errors;
        });
        const QMetaObject::Connection ended =
            QObject::connect(&scan, &PlayTimeScan::finished, [&] { finished = true; });
        qvtest::ProgramClose close;
        close.job = [] { QTest::mouseClick(Customization->btPlayTimes, Qt::LeftButton); };
        close.ready = [&] { return c.heedsCancel ? errors > 0 : entered.load(); };
        close.letGoFromGuard = [&] { release = true; };
        bool runningAtLoopEnd = false;
        close.atLoopEnd = [&] { runningAtLoopEnd = scan.running(); };
        close.run();
        expectEnded(close);
        EXPECT_FALSE(finished);
        if (c.heedsCancel) {
            EXPECT_FALSE(runningAtLoopEnd) << "the scan went on after the close";
            EXPECT_EQ(errors, 1) << "a file was measured after the close";
        } else {
            EXPECT_TRUE(scan.running()) << "the held read ended before the program did";
        }
        release = true;
        EXPECT_TRUE(qvtest::waitFor([&scan] { return !scan.running(); }));
        QObject::disconnect(said);
        QObject::disconnect(ended);
        reset();
    }
}

// The directory picker's search through a large tree, the close coming
// right after its first folders are shown: the search stops, and no folder
// is shown after the close.
TEST_F(CloseStopsJobsTest, ThePickersSearchEndsAtTheClose)
{
    // 16 x 16 x 16 folders below the top. The search hands over at most 400
    // folders at a time and goes no further while three of them wait for the
    // main thread: the close, right after the first was taken, comes long
    // before the search could have listed them all.
    qvtest::TempDir tree;
    int folders = 0;
    const std::function<void(const QString &, int)> grow = [&](const QString &at, int depth) {
        if (depth == 0)
            return;
        for (int i = 0; i < 16; ++i) {
            const QString sub = QStringLiteral("%1/f%2").arg(at).arg(i);
            ASSERT_TRUE(QDir().mkdir(sub));
            ++folders;
            grow(sub, depth - 1);
        }
    };
    grow(tree.path(), 3);
    start();
    DirectoryPicker->rootSource = [&tree] { return QStringList{QStringLiteral("Test tree|") + tree.path()}; };
    showCustomization();
    QTest::mouseClick(Customization->btAudio, Qt::LeftButton);
    ASSERT_TRUE(DirectoryPicker->isVisible());
    ASSERT_EQ(DirectoryPicker->lbRoots->count(), 1);
    QListWidgetItem *root = DirectoryPicker->lbRoots->item(0);
    const QRect r = DirectoryPicker->lbRoots->visualItemRect(root);
    QTest::mouseClick(DirectoryPicker->lbRoots->viewport(), Qt::LeftButton, {},
                      QPoint(r.left() + r.height() / 2, r.center().y()));
    ASSERT_EQ(root->checkState(), Qt::Checked);
    ASSERT_TRUE(qvtest::waitFor([] { return !DirectoryPicker->listingBusy(); }));

    const auto shown = [] {
        int n = 0;
        const std::function<void(QTreeWidgetItem *)> count = [&](QTreeWidgetItem *item) {
            n += item->childCount();
            for (int i = 0; i < item->childCount(); ++i)
                count(item->child(i));
        };
        count(DirectoryPicker->tvDirs->invisibleRootItem());
        return n;
    };
    int shownAtClose = -1, shownAtLoopEnd = -1;
    bool runningAtLoopEnd = true;
    qvtest::ProgramClose close;
    close.job = [] { QTest::mouseClick(DirectoryPicker->btSearch, Qt::LeftButton); };
    // Its first folders shown: the search's own word of where it is.
    close.ready = [&] {
        if (!DirectoryPicker->searchRunning() || !DirectoryPicker->lbSearch->text().contains(tree.path()))
            return false;
        shownAtClose = shown();
        return true;
    };
    close.atOnce = true;
    close.atLoopEnd = [&] {
        runningAtLoopEnd = DirectoryPicker->searchRunning();
        shownAtLoopEnd = shown();
    };
    close.run();
    expectEnded(close);
    EXPECT_FALSE(runningAtLoopEnd) << "the search went on after the close";
    EXPECT_EQ(shownAtLoopEnd, shownAtClose) << "folders were shown after the close";
    EXPECT_LT(shownAtClose, folders);
}

// The file inspector's dump of a large unpacked file, the close coming as
// the job hands over its first lines: the job stops (it cannot have ended:
// it waits for the view to take its lines long before its last), and the
// view takes nothing after the close.
TEST_F(CloseStopsJobsTest, TheInspectorsJobEndsAtTheClose)
{
    constexpr int kUnpackedMiB = 48;
    start([] {
        ASSERT_TRUE(qvtest::writeFile(HomePath + QStringLiteral("/huge.quorvel"),
                                      deflateZlib(QByteArray(kUnpackedMiB * 1024 * 1024, 'q'))));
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

    qvtest::ProgramClose close;
    int linesAtClose = -1, linesAtLoopEnd = -1;
    bool runningAtLoopEnd = true;
    // The job's pieces reach the view through its thread object's queued calls.
    struct FirstPieces : QObject {
        std::function<void()> seen;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::MetaCall && seen)
                std::exchange(seen, nullptr)();
            return false;
        }
    } firstPieces;
    firstPieces.seen = [&] {
        linesAtClose = w->Dump->lineCount();
        close.askClose(true);
    };
    w->fmtthrd->installEventFilter(&firstPieces);
    close.job = [w] { click(w->rbBin16); };
    close.atLoopEnd = [&] {
        runningAtLoopEnd = w->fmtthrd->running();
        linesAtLoopEnd = w->Dump->lineCount();
    };
    close.run();
    expectEnded(close);
    EXPECT_FALSE(runningAtLoopEnd) << "the job went on after the close";
    EXPECT_EQ(linesAtLoopEnd, linesAtClose) << "the view took lines after the close";
}

} // namespace
