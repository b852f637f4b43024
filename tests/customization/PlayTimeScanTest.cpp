// The play-time scan over folders of generated files (durations from a
// measuring stand-in), its labels, what it records, errors, Cancel and
// shut-down; the deployed-files report's headings and lines.
#include "customization/hymn/PlayTimeScan.h"
#include "customization/hymn/DeployedFiles.h"
#include "customization/hymn/PlayTimeRules.h"

#include "book/hymn/HymnData.h"
#include "foundation/Configuration.h"
#include "foundation/ProgramFolders.h"
#include "tests/support/lib/EventPump.h"
#include "tests/support/lib/MediaFiles.h"
#include "tests/support/lib/ScopedFolders.h"
#include "tests/support/lib/TempDir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <limits>
#include <memory>
#include <stdexcept>
#include <thread>

using namespace qv;

namespace {

class PlayTimeScanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hymn::PlayTimeTable::shared().clear();
        scan.errorPauseMs = 0;
        QObject::connect(&scan, &PlayTimeScan::progress, [this](const QString &t) { labels << t; });
        QObject::connect(&scan, &PlayTimeScan::finished, [this] { ++finished; });
        scan.measure = [this](const QString &path, const std::function<bool()> &) -> qint64 {
            const QString name = QFileInfo(path).fileName();
            measured << name;
            if (!durations.contains(name))
                throw std::runtime_error("cannot read this file");
            return durations.value(name);
        };
    }
    void TearDown() override
    {
        scan.stopPlaytimeScan();
        hymn::PlayTimeTable::shared().clear();
    }
    QString folder(const char *name)
    {
        const QString d = root.file(QString::fromLatin1(name));
        QDir().mkpath(d);
        return d;
    }
    static void put(const QString &dir, const char *name, int size)
    {
        ASSERT_TRUE(qvtest::writeFile(dir + u'/' + QString::fromUtf8(name), QByteArray(size, 'm')));
    }
    void runScan(const QStringList &lines)
    {
        labels.clear();
        measured.clear();
        ASSERT_TRUE(scan.start(lines, playList()));
        ASSERT_TRUE(qvtest::pumpUntil([this] { return !scan.running(); }, 20000));
    }
    QString playList() const { return root.file(QLatin1String(hymn::kPlayListFile)); }

    qvtest::TempDir root;
    PlayTimeScan scan;
    QHash<QString, qint64> durations;
    QStringList labels, measured;
    int finished = 0;
};

} // namespace

TEST_F(PlayTimeScanTest, MeasuresWhatIsNotRecordedAndLabelsTheProgress)
{
    const QString a = folder("Audio A"), b = folder("Audio B"), v = folder("Video");
    put(a, "015 Same.mp3", 150);
    put(a, "012 Holy.mp3", 120);
    put(a, "013 short.WAV", 130);
    put(a, "notes.txt", 10);
    put(a, "016 Known.mp3", 160);
    put(b, "015 Same.mp3", 150); // the same name and size: measured once
    put(v, "014 long.mp4", 140);
    ASSERT_TRUE(qvtest::writeFile(playList(), "016 Known.mp3\t160\t40\nshort line\n017 x.mp3\tnot a size\t3\n"));
    durations = {
        {"012 Holy.mp3", 125400}, {"013 short.WAV", 1000}, {"015 Same.mp3", 61000}, {"014 long.mp4", 20 * 60 * 1000}};
    const QStringList lines{QStringLiteral("EXE:/bin"), QStringLiteral("HYXAudio:") + a + u',' + b,
                            QStringLiteral("hyxvideo:") + v};

    runScan(lines);
    EXPECT_EQ(labels,
              (QStringList{"Scanning directories", "20%  HYXAudio1: 012 Holy.mp3", "40%  HYXAudio1: 013 short.WAV",
                           "60%  HYXAudio1: 015 Same.mp3", "80%  hyxvideo1: 014 long.mp4"}));
    EXPECT_EQ(finished, 1);
    // 125.4 s counts as 126; a 1-second clip and a 20-minute video are not recorded.
    EXPECT_EQ(qvtest::readText(playList()),
              QStringLiteral("016 Known.mp3\t160\t40\nshort line\n017 x.mp3\tnot a size\t3\n"
                             "012 Holy.mp3\t120\t126\n015 Same.mp3\t150\t61\n"));

    // The next scan measures only what stayed unrecorded.
    runScan(lines);
    EXPECT_EQ(measured, (QStringList{"013 short.WAV", "014 long.mp4"}));
    EXPECT_EQ(labels.at(1), QStringLiteral("50%  HYXAudio1: 013 short.WAV"));
    EXPECT_EQ(finished, 2);
}

// A file that cannot be measured shows its error and the scan goes on; a
// scan that finds nothing to measure ends normally.
TEST_F(PlayTimeScanTest, ErrorsShowAndTheScanGoesOn)
{
    const QString a = folder("A");
    put(a, "001.mp3", 10);
    put(a, "002.mp3", 20);
    durations = {{"002.mp3", 30000}};
    runScan({QStringLiteral("HYXAudio:") + a});
    EXPECT_EQ(labels,
              (QStringList{"Scanning directories", "50%  HYXAudio1: 001.mp3",
                           "Err: cannot read this file; on 50%  HYXAudio1: 001.mp3", "100%  HYXAudio1: 002.mp3"}));
    EXPECT_EQ(qvtest::readText(playList()), QStringLiteral("002.mp3\t20\t30\n"));

    durations.clear();
    runScan({QStringLiteral("HYXAudio:") + folder("empty"), QStringLiteral("HYXVideo:")});
    EXPECT_EQ(labels, QStringList{"Scanning directories"});
    EXPECT_EQ(finished, 2);
}

// Cancel stops the scan at its next check without its end step; a second
// scan cannot start before the cancelled one has ended; shut-down waits.
TEST_F(PlayTimeScanTest, CancelAndShutDownStopTheScan)
{
    const QString a = folder("A");
    put(a, "001.mp3", 10);
    put(a, "002.mp3", 20);
    std::atomic<bool> inMeasure{false};
    scan.measure = [&](const QString &, const std::function<bool()> &cancelled) -> qint64 {
        inMeasure = true;
        while (!cancelled())
            QThread::msleep(2);
        return 30000;
    };
    ASSERT_TRUE(scan.start({QStringLiteral("HYXAudio:") + a}, playList()));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return inMeasure.load(); }, 20000));
    EXPECT_FALSE(scan.start({QStringLiteral("HYXAudio:") + a}, playList()));
    scan.cancel();
    EXPECT_FALSE(scan.start({QStringLiteral("HYXAudio:") + a}, playList())); // still ending
    ASSERT_TRUE(qvtest::pumpUntil([&] { return !scan.running(); }, 20000));
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(qvtest::readText(playList()), QString()); // nothing from the cancelled file
    EXPECT_EQ(labels.last(), QStringLiteral("50%  HYXAudio1: 001.mp3"));

    inMeasure = false;
    ASSERT_TRUE(scan.start({QStringLiteral("HYXAudio:") + a}, playList()));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return inMeasure.load(); }, 20000));
    scan.stopPlaytimeScan();
    EXPECT_FALSE(scan.running());
    EXPECT_EQ(finished, 0);
}

// Shut-down waits a bounded time: a scan held by the system (a read that
// never returns) does not hold up quitting; the scan ends once it is freed.
TEST_F(PlayTimeScanTest, ShutDownWaitsABoundedTime)
{
    const QString a = folder("A");
    put(a, "001.mp3", 10);
    std::atomic<bool> inMeasure{false}, release{false}, watchdog{false};
    scan.measure = [&](const QString &, const std::function<bool()> &) -> qint64 {
        inMeasure = true;
        while (!release) // deaf to Cancel, as a blocked read is
            QThread::msleep(2);
        return 30000;
    };
    scan.shutDownWaitMs = 100;
    ASSERT_TRUE(scan.start({QStringLiteral("HYXAudio:") + a}, playList()));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return inMeasure.load(); }, 20000));
    // Frees the scan after 20 s should the wait be unbounded.
    std::thread guard([&] {
        for (int i = 0; i < 2000 && !release; ++i)
            QThread::msleep(10);
        watchdog = !release.exchange(true);
    });
    scan.stopPlaytimeScan();
    EXPECT_FALSE(watchdog.load()) << "shut-down waited for the blocked scan";
    EXPECT_TRUE(scan.running());
    release = true;
    guard.join();
    ASSERT_TRUE(qvtest::pumpUntil([&] { return !scan.running(); }, 20000));
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(qvtest::readText(playList()), QString()); // cancelled: nothing recorded
}

// A scan deleted while the call that joins its ended thread is still queued:
// the call goes with the scan and never reaches it. Cancelled, the scan ends
// without asking the main thread, so the call is queued while this test
// handles no events; a sanitizer build sees any touch of the freed scan.
TEST(PlayTimeScanEnd, AScanDeletedWithItsLastCallQueuedIsNeverReached)
{
    hymn::PlayTimeTable::shared().clear();
    qvtest::TempDir root;
    const QString a = root.file(QStringLiteral("A"));
    QDir().mkpath(a);
    ASSERT_TRUE(qvtest::writeFile(a + QStringLiteral("/001.mp3"), QByteArray(10, 'm')));
    auto scan = std::make_unique<PlayTimeScan>();
    std::atomic<bool> inMeasure{false};
    scan->measure = [&](const QString &, const std::function<bool()> &cancelled) -> qint64 {
        inMeasure = true;
        while (!cancelled())
            QThread::msleep(2);
        return 30000;
    };
    ASSERT_TRUE(scan->start({QStringLiteral("HYXAudio:") + a}, root.file(QLatin1String(hymn::kPlayListFile))));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return inMeasure.load(); }, 20000));
    scan->cancel();
    const QDeadlineTimer guard(20000); // only against a hang
    while (scan->running() && !guard.hasExpired())
        QThread::msleep(2);
    ASSERT_FALSE(scan->running());
    scan.reset(); // joins the ended thread, whose last act queued the call
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    hymn::PlayTimeTable::shared().clear();
}

// The scan's own measuring on real files: WAV and MP4 play times read on
// the scan's thread; a file it cannot read is named at the end, with the
// count, and one that is not a regular file never blocks it.
TEST(PlayTimeScanReal, MeasuresAudioAndVideoAndNamesWhatItCouldNotRead)
{
    hymn::PlayTimeTable::shared().clear();
    qvtest::TempDir root;
    const QString a = root.file(QStringLiteral("audio")), v = root.file(QStringLiteral("video"));
    QDir().mkpath(a);
    QDir().mkpath(v);
    ASSERT_TRUE(qvtest::writeFile(a + QStringLiteral("/012 Holy.wav"), qvtest::silentWav(3000)));
    ASSERT_TRUE(qvtest::writeFile(a + QStringLiteral("/013 Noise.mp3"), QByteArray(3000, '\x5a')));
    ASSERT_TRUE(qvtest::writeFile(a + QStringLiteral("/014 Empty.wav"), QByteArray()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(a + QStringLiteral("/015 Pipe.wav")).constData(), 0600), 0);
    const QString error = qvtest::writeVideoMp4(v + QStringLiteral("/016 Video.mp4"), 2500);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Lengths past 32 bits (sparse files): read, and never kept as a short play time.
    ASSERT_TRUE(qvtest::writeSparseWav(a + QStringLiteral("/017 Long.wav"), (1ULL << 32) + 100, true));
    ASSERT_TRUE(qvtest::writeSparseWav(a + QStringLiteral("/018 Plain.wav"), 0xFFFFFF00ULL, false));
    const QString playList = root.file(QLatin1String(hymn::kPlayListFile));

    PlayTimeScan scan;
    scan.errorPauseMs = 0;
    QStringList labels;
    int finished = 0;
    QObject::connect(&scan, &PlayTimeScan::progress, [&](const QString &t) { labels << t; });
    QObject::connect(&scan, &PlayTimeScan::finished, [&] { ++finished; });
    ASSERT_TRUE(scan.start({QStringLiteral("HYXAudio:") + a, QStringLiteral("HYXVideo:") + v}, playList));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return !scan.running(); }, 20000));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(qvtest::readText(playList), QStringLiteral("012 Holy.wav\t%1\t3\n016 Video.mp4\t%2\t3\n")
                                              .arg(qvtest::silentWav(3000).size())
                                              .arg(QFileInfo(v + QStringLiteral("/016 Video.mp4")).size()))
        << qvtest::readText(playList).toStdString();
    EXPECT_EQ(scan.unread(), (QStringList{"013 Noise.mp3", "014 Empty.wav"})) << scan.unread().join(u'|').toStdString();
    EXPECT_EQ(labels.filter(QStringLiteral("Err: ")).size(), 2) << labels.join(u'|').toStdString();
    EXPECT_EQ(playtimes::UnreadText(scan.unread()),
              QStringLiteral("; 2 files could not be read: 013 Noise.mp3, 014 Empty.wav"));
    hymn::PlayTimeTable::shared().clear();
}

TEST(PlayTimeRules, UnreadText)
{
    QStringList many;
    for (int i = 1; i <= 12; ++i)
        many << QStringLiteral("%1.mp3").arg(i);
    const struct {
        QStringList names;
        QString text;
    } cases[] = {
        {{}, QString()},
        {{"a.mp3"}, QStringLiteral("; 1 file could not be read: a.mp3")},
        {many, QStringLiteral("; 12 files could not be read: 1.mp3, 2.mp3, 3.mp3, 4.mp3, 5.mp3, 6.mp3, 7.mp3, "
                              "8.mp3, 9.mp3, 10.mp3, …")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(playtimes::UnreadText(c.names), c.text);
}

TEST(PlayTimeRules, ScanRules)
{
    // Lengths a file may claim past 32 bits are refused, never narrowed into
    // the kept range (2^32 + 100 s would read as 100 s) or below zero.
    const struct {
        qint64 ms;
        qint64 secs;
        bool kept;
    } cases[] = {{0, 0, false},
                 {-5000, 0, false},
                 {1000, 1, false},
                 {1001, 2, true},
                 {125400, 126, true},
                 {899000, 899, true},
                 {899001, 900, false},
                 {20 * 60000, 1200, false},
                 {((1LL << 32) + 100) * 1000, (1LL << 32) + 100, false},
                 {0xFFFFFF00LL * 1000, 0xFFFFFF00LL, false},
                 {10000000000000LL * 1000, 10000000000000LL, false},
                 {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max() / 1000 + 1, false}};
    for (const auto &c : cases) {
        EXPECT_EQ(playtimes::ScanSeconds(c.ms), c.secs) << c.ms;
        EXPECT_EQ(playtimes::ScanKeeps(c.secs), c.kept) << c.ms;
    }
    EXPECT_EQ(playtimes::ScanPercent(1, 3), 33);
    EXPECT_EQ(playtimes::ScanPercent(1, 0), 100); // a file added between the passes
    EXPECT_EQ(playtimes::ScanPercent(5, 4), 100);
    QStringList files{"/a/b.mp3", "/a/010 x.mp3", "/a/A.mp3", "/a/2 y.mp3", "/a/010 W.mp3", "/a/000 z.mp3"};
    playtimes::SortScanFiles(files);
    EXPECT_EQ(files,
              (QStringList{"/a/2 y.mp3", "/a/010 W.mp3", "/a/010 x.mp3", "/a/000 z.mp3", "/a/A.mp3", "/a/b.mp3"}));
}

// Headings: the label with ": " for a setting's first folder, "(n): " for
// the later ones; a folder named twice is listed under its first heading.
TEST(DeployedFiles, HeadingsNameEachFolderOnce)
{
    const auto exists = [](const QString &f) {
        return f.startsWith(QLatin1String("/gone")) ? QStringList() : QStringList{f};
    };
    const QList<playtimes::ReportHeading> h = playtimes::ReportHeadings(
        {{"HYX Audio Folder", " /m/a , /m/b,,/gone, /m/c"}, {"HYX Video Folder", "/M/A"}, {"Empty", "  "}}, exists);
    QStringList headings;
    for (const auto &x : h)
        headings << x.heading;
    EXPECT_EQ(headings,
              (QStringList{"HYX Audio Folder: /m/a", "HYX Audio Folder(2): /m/b", "HYX Audio Folder(3): /m/c"}));
}

TEST(DeployedFiles, ReportListsTheConfiguredFolders)
{
    qvtest::ScopedFolders folders;
    EnsureConfiguration();
    qvtest::TempDir media;
    const QString audio = media.file(QStringLiteral("audio")), empty = media.file(QStringLiteral("empty"));
    QDir().mkpath(audio);
    QDir().mkpath(empty);
    ASSERT_TRUE(qvtest::writeFile(audio + QStringLiteral("/12 Holy.mp3"), QByteArray(1000, 'a')));
    ASSERT_TRUE(qvtest::writeFile(audio + QStringLiteral("/3 Grace.mp3"), QByteArray(20, 'a')));
    Configuration->HYXAudio = audio + u',' + empty;
    Configuration->HYXVideo = audio; // the same folder again
    const QString report = DeployedFilesReport(Configuration);
    const QString stamp =
        QFileInfo(audio + QStringLiteral("/12 Holy.mp3")).lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    EXPECT_TRUE(
        report.contains(QStringLiteral("HYX Audio Folder: ") + audio + QStringLiteral("\n  3 Grace.mp3:  20  ")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("\n  12 Holy.mp3:  1000  ") + stamp + QStringLiteral("\n\n")));
    EXPECT_FALSE(report.contains(QStringLiteral("HYX Video Folder")));
    EXPECT_FALSE(report.contains(QStringLiteral("HYX Audio Folder(2)"))); // no files, no heading
    EXPECT_TRUE(report.contains(QStringLiteral("Data Folder: ") + HomePath));
    ResetConfigurationForTests();
}
