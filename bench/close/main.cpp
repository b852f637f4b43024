// quorvel-bench-close [RUNS] [JOB]
// The main window closed as the window system closes it while a job of the
// whole program runs: the time from the close asked until the program has
// ended (its loop over, its windows deleted, its workers done), the median
// of RUNS starts of the program (3 unless given; JOB: that job alone). One
// figure per line:
//   close_retrieval 170 ms       20,000 references into one tab, the close asked after line 1,000
//   close_inspector 120 ms       the dump of a 48 MB unpacked book, asked as its first lines come in
//   close_picker 110 ms          the directory picker's search through 4,368 folders, asked at its first
//   close_scan_pause 110 ms      the play-time scan in its pause after a file it cannot read
//   close_scan_held_read 610 ms  the play-time scan in a read that does not return (the close waits
//                                500 ms for it, then leaves it to the system)
//   close_status_check 210 ms    the status check while its server trickles the answer
//   close_book_list 190 ms       the download window's book list, the same
//   close_book_download 190 ms   a book's download, the same
//   close_lectionary 105 ms      the lectionary fetch on the main thread, the same
//   close_hymn_lists 105 ms      the hymn lists' fetch on the main thread, the same
// A job that never reached its state, or a close the hang guard had to
// end, prints -1 and says so on stderr.
#include "app/ProgramStages.h"
#include "bench/OffscreenDefault.h"
#include "book/writer/BookSource.h"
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
#include "foundation/ui/TBaseForm.h"
#include "platform/core/ExceptionBoundary.h"
#include "platform/core/Threads.h"
#include "platform/ui/Application.h"
#include "platform/ui/FakeServices.h"
#include "search/ByReferenceForm.h"
#include "search/reference/Lectionary.h"
#include "search/reference/ReferenceMarkup.h"
#include "search/reference/ReferenceRetrieval.h"
#include "tests/app/ProgramClose.h"
#include "tests/support/lib/HttpTestServer.h"
#include "tests/support/lib/ScopedFolders.h"
#include "tests/support/lib/TempDir.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/ViewerTestAccess.h"
#include "viewer/open/OpenTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace qv;

namespace {

bool pumpUntil(const std::function<bool()> &done)
{
    const QDeadlineTimer guard(120000);
    while (!done() && !guard.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

void setOption(const QString &key, const QString &value)
{
    HomeIni->WriteString(QStringLiteral("Options"), key, value);
    HomeIni->UpdateFile();
}

void showCustomization()
{
    ViewerTestAccess::utility(*Viewer).btCustomization->click();
    QApplication::processEvents();
}

// One start of the whole program in folders of its own; every call it makes
// goes to server.
class Program
{
public:
    Program()
    {
        fakes_.displays.value.displays = {DisplayRect{0, 0, 1920, 1040}};
        fakes_.displays.value.primary = 0;
    }
    ~Program()
    {
        EndProgram(2000);
        ReferenceRetrieval::lineDone = nullptr;
        setQuitting(false);
        ResetConfigurationForTests();
        TBase::SetMainWindow(nullptr);
        setExceptionHandler(nullptr);
    }
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // The stages, then setup, then the first paint.
    bool start(const std::function<void()> &setup = nullptr)
    {
        RunStartup(ProgramStages([] { QApplication::setQuitOnLastWindowClosed(false); }), [] { return 0; });
        if (!Viewer)
            return false;
        setOption(QStringLiteral("UpdateServer"), server.url(QStringLiteral("/")));
        setOption(QStringLiteral("Lectionary"), server.url(QString()));
        if (setup)
            setup();
        Viewer->FormPaint();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        return true;
    }
    // Runs the close and gives its time, -1 (said on stderr) when it was no close mid-job.
    static qint64 measure(const char *job, qvtest::ProgramClose &close)
    {
        close.hangGuardMs = 60000;
        close.run();
        if (close.asked() && !close.hung() && close.ended())
            return close.closeMs();
        std::fprintf(stderr, "%s: %s\n", job,
                     !close.asked() ? "the job never reached its state"
                     : close.hung() ? "the close did not end the program"
                                    : "a job outlived the program");
        return -1;
    }

    qvtest::HttpTestServer server;

private:
    qvtest::ScopedFolders folders_;
    ScopedFakeServices fakes_;
};

void writeBook(const QString &name, const QString &abbrev)
{
    const QString source = qvtest::smallBookSource(name, abbrev);
    BookImage image;
    QString error;
    if (!CompileBookSourceText(source, QStringLiteral("bench.qvs"), QString(), &image, &error))
        std::fprintf(stderr, "%s\n", qPrintable(error));
    qvtest::writeFile(HomePath + u'/' + name + QStringLiteral(".quorvel"), WriteBookBytes(image));
    IO::InitMaps();
}

qint64 closeRetrieval()
{
    Program p;
    if (!p.start([] {
            writeBook(QStringLiteral("Alpha Bible"), QStringLiteral("AB"));
            writeBook(QStringLiteral("Beta Bible"), QStringLiteral("BT"));
        }))
        return -1;
    OpenTab *open = OpenTab::of(Viewer);
    open->UpdateBooks();
    for (QCheckBox *cb : open->bookBoxes())
        cb->setChecked(true);
    Viewer->btOpen()->click();
    if (!pumpUntil([] { return Viewer->Books().size() == 2 && ViewerTestAccess::loading(*Viewer).OpeningBooks == 0; }))
        return -1;
    Viewer->btByRef()->click();
    QApplication::processEvents();
    QString markup;
    for (int i = 0; i < 20000; ++i)
        markup += QStringLiteral("Gen %1:%2\r\n").arg(1 + i % 2).arg(1 + (i / 2) % 2);
    ByReference->XMLToForm(refmarkup::RequestDocument(markup, false), false);
    qvtest::ProgramClose close;
    ReferenceRetrieval::lineDone = [&close](int lines) {
        if (lines == 1000)
            close.askClose();
    };
    close.job = [] { ByReference->btRetrieve->click(); };
    return Program::measure("close_retrieval", close);
}

qint64 closeInspector()
{
    Program p;
    if (!p.start([] {
            qvtest::writeFile(HomePath + QStringLiteral("/huge.quorvel"),
                              deflateZlib(QByteArray(48 * 1024 * 1024, 'q')));
            IO::InitMaps();
        }))
        return -1;
    ViewerTestAccess::utility(*Viewer).btInspectFile->click();
    QApplication::processEvents();
    TInspectFileForm *w = InspectFileForm;
    w->cbDirectory->setCurrentIndex(w->cbDirectory->findText(QStringLiteral("Data Folder: ") + HomePath));
    w->cbFileList->setCurrentIndex(w->cbFileList->findText(QStringLiteral("huge.quorvel")));
    w->cbUnzip->click();
    qvtest::ProgramClose close;
    close.job = [w] { w->rbBin16->click(); };
    close.ready = [w] { return w->fmtthrd->running() && w->Dump->lineCount() > 4; };
    return Program::measure("close_inspector", close);
}

qint64 closePicker()
{
    qvtest::TempDir tree;
    for (int a = 0; a < 16; ++a)
        for (int b = 0; b < 16; ++b)
            for (int c = 0; c < 16; ++c)
                QDir().mkpath(QStringLiteral("%1/a%2/b%3/c%4").arg(tree.path()).arg(a).arg(b).arg(c));
    Program p;
    if (!p.start())
        return -1;
    DirectoryPicker->rootSource = [&tree] { return QStringList{QStringLiteral("Tree|") + tree.path()}; };
    showCustomization();
    Customization->btAudio->click();
    QApplication::processEvents();
    DirectoryPicker->lbRoots->item(0)->setCheckState(Qt::Checked);
    if (!pumpUntil([] { return !DirectoryPicker->listingBusy(); }))
        return -1;
    qvtest::ProgramClose close;
    close.job = [] { DirectoryPicker->btSearch->click(); };
    close.ready = [&tree] {
        return DirectoryPicker->searchRunning() && DirectoryPicker->lbSearch->text().contains(tree.path());
    };
    return Program::measure("close_picker", close);
}

// The scan over files it cannot read, or with a read that does not return.
qint64 scan(bool heldRead)
{
    qvtest::TempDir media;
    for (int i = 1; i <= 40; ++i)
        qvtest::writeFile(media.file(QStringLiteral("%1 Hymn.mp3").arg(i)), QByteArray(4096, 'm'));
    PlayTimeScan &scan = PlayTimesScan();
    const PlayTimeScan::Measure probe = scan.measure;
    std::atomic<bool> entered{false}, release{false};
    if (heldRead)
        scan.measure = [&](const QString &, const std::function<bool()> &) -> qint64 {
            entered = true;
            while (!release)
                QThread::msleep(2);
            return 30000;
        };
    qint64 ms = -1;
    {
        Program p;
        if (p.start()) {
            showCustomization();
            Customization->edAudio->setText(media.path());
            Customization->btSave->click();
            QApplication::processEvents();
            showCustomization();
            int errors = 0;
            const QMetaObject::Connection said =
                QObject::connect(&scan, &PlayTimeScan::progress, [&](const QString &text) {
                    if (text.startsWith(QLatin1String("Err: ")))
                        ++errors;
                });
            qvtest::ProgramClose close;
            close.job = [] { Customization->btPlayTimes->click(); };
            close.ready = [&] { return heldRead ? entered.load() : errors > 0; };
            close.letGoFromGuard = [&] { release = true; };
            ms = Program::measure(heldRead ? "close_scan_held_read" : "close_scan_pause", close);
            QObject::disconnect(said);
        }
    }
    release = true;
    pumpUntil([&scan] { return !scan.running(); });
    scan.measure = probe;
    return ms;
}

// A job waiting on a server that trickles what path asks for; ready: the
// job waits on it.
qint64 trickled(const char *name, const QByteArray &path, const std::function<void()> &job,
                const std::function<bool(const qvtest::HttpTestServer &)> &ready,
                const std::function<void(Program &)> &before = nullptr)
{
    Program p;
    p.server.addTrickle(path, QByteArray(20000, 'x'), 100);
    if (!p.start())
        return -1;
    if (before)
        before(p);
    qvtest::ProgramClose close;
    close.job = job;
    close.ready = [&] { return ready(p.server); };
    return Program::measure(name, close);
}

// How often the server was asked for path.
int asked(const qvtest::HttpTestServer &s, const QByteArray &path)
{
    int n = 0;
    for (const auto &r : s.requests())
        n += r.path == path ? 1 : 0;
    return n;
}

// A click whose handler waits on the server; true while it runs.
struct Waiting {
    std::function<void()> click;
    std::shared_ptr<bool> in = std::make_shared<bool>(false);
    void operator()() const
    {
        *in = true;
        click();
        *in = false;
    }
};

struct Job {
    const char *name;
    std::function<qint64()> run;
};

} // namespace

int main(int argc, char **argv)
{
    useOffscreenWithoutDisplay();
    Application app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const QByteArray only = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    // Only the close ends the main-thread fetches.
    lectionary::TimeoutMs = 10 * 60 * 1000;

    const Waiting lectionaryFetch{[] {
        Viewer->btByRef()->click();
        ByReference->btFetch->click();
    }};
    const Waiting hymnLists{[] {
        showCustomization();
        Customization->btHYXUpdate->click();
    }};
    const auto streaming = [](const qvtest::HttpTestServer &s) { return s.bytesStreamed() > 0; };
    const std::vector<Job> jobs = {
        {"close_retrieval", closeRetrieval},
        {"close_inspector", closeInspector},
        {"close_picker", closePicker},
        {"close_scan_pause", [] { return scan(false); }},
        {"close_scan_held_read", [] { return scan(true); }},
        {"close_status_check",
         [&] { return trickled("close_status_check", "/QuorvellanthineWin.version", nullptr, streaming); }},
        // The status check at the start asks for the list too.
        {"close_book_list",
         [] {
             return trickled(
                 "close_book_list", "/books/available",
                 [] {
                     showCustomization();
                     Customization->btAvailable->click();
                 },
                 [](const qvtest::HttpTestServer &s) {
                     return Download && Download->isListing() && asked(s, "/books/available") >= 2;
                 });
         }},
        {"close_book_download",
         [&] {
             return trickled(
                 "close_book_download", "/books/Far%20Bible.quorvel", [] { Download->btDownload->click(); },
                 [&](const qvtest::HttpTestServer &s) { return Download->isDownloading() && streaming(s); },
                 [](Program &p) {
                     p.server.addFixture("/books/available", "20000 Far Bible.quorvel\n");
                     showCustomization();
                     Customization->btAvailable->click();
                     pumpUntil([] { return Download->offerBoxes().size() == 1 && !Download->isListing(); });
                     if (!Download->offerBoxes().isEmpty())
                         Download->offerBoxes().first()->setChecked(true);
                 });
         }},
        {"close_lectionary",
         [&] {
             return trickled("close_lectionary", "/cgi-bin/Scheduler", lectionaryFetch,
                             [&](const qvtest::HttpTestServer &s) { return *lectionaryFetch.in && streaming(s); });
         }},
        {"close_hymn_lists",
         [&] {
             return trickled("close_hymn_lists", "/HYX_License.csv", hymnLists,
                             [&](const qvtest::HttpTestServer &s) { return *hymnLists.in && streaming(s); });
         }},
    };
    int failed = 0;
    for (const Job &job : jobs) {
        if (!only.isEmpty() && only != job.name)
            continue;
        std::vector<qint64> times;
        for (int i = 0; i < runs; ++i) {
            const qint64 ms = job.run();
            if (ms < 0)
                ++failed;
            else
                times.push_back(ms);
        }
        std::sort(times.begin(), times.end());
        std::printf("%s %lld ms\n", job.name,
                    static_cast<long long>(times.size() == size_t(runs) ? times[times.size() / 2] : -1));
        std::fflush(stdout);
    }
    return failed == 0 ? 0 : 1;
}
