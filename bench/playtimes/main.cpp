// The play-time scan over generated media files: 500 short WAV files (2 to
// 4 s of silence) in two folders, then 200 short MP4 files (H.264 + AAC). A
// timer on the main thread notes its longest wait while the scans run.
// Prints one figure per line:
//   scan_files_per_second         the first audio scan, every file measured, files/s
//   rescan_files_per_second       the audio scan again, every file found in the play list, files/s
//   recorded                      play-list lines written by the audio scan (500 expected)
//   video_files                   MP4 files in the video case
//   scan_video_files_per_second   the video scan, every file measured, files/s
//   recorded_video                play-list lines the video scan added (video_files expected)
//   main_thread_longest_wait_ms   the longest the main thread's timer waited during the scans
//   cancel_ms                     from Cancel to the scan's end, a scan under way
#include "bench/OffscreenDefault.h"
#include "book/hymn/HymnData.h"
#include "customization/hymn/PlayTimeScan.h"
#include "platform/media/MediaBackend.h"
#include "tests/support/lib/MediaFiles.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// The longest gap between ticks of a 5 ms main-thread timer while it runs.
class MainThreadWatch
{
public:
    MainThreadWatch()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { longest_ = std::max(longest_, clock_.restart()); });
    }
    void start()
    {
        clock_.start();
        timer_.start(5);
    }
    void stop() { timer_.stop(); }
    qint64 longest() const { return longest_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

double runScan(qv::PlayTimeScan &scan, const QStringList &lines, const QString &playList)
{
    QElapsedTimer t;
    t.start();
    if (!scan.start(lines, playList))
        return -1;
    while (scan.running())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return double(t.nsecsElapsed()) / 1e9;
}

int lines(const QString &path)
{
    QFile list(path);
    return list.open(QIODevice::ReadOnly) ? int(list.readAll().count('\n')) : 0;
}

} // namespace

int main(int argc, char **argv)
{
    qv::PreferFfmpegMediaBackend();
    useOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    QTemporaryDir root;
    const int files = 500, videos = 200;
    QStringList folders;
    for (const char *name : {"audio1", "audio2", "video"}) {
        folders << root.filePath(QString::fromLatin1(name));
        QDir().mkpath(folders.last());
    }
    for (int i = 0; i < files; ++i) {
        QFile f(folders.at(i % 2) + QStringLiteral("/%1 Hymn.wav").arg(i + 1, 3, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::WriteOnly) || f.write(qvtest::silentWav(2000 + (i % 5) * 500)) < 0)
            return 1;
    }
    // One file written, the others copies with a byte changed at the end
    // (every file has its own size too, so each is measured).
    const QString first = folders.at(2) + QStringLiteral("/001 Hymn.mp4");
    if (const QString error = qvtest::writeVideoMp4(first, 3000); !error.isEmpty()) {
        std::fprintf(stderr, "no MP4 written: %s\n", qPrintable(error));
        return 1;
    }
    QFile in(first);
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray mp4 = in.readAll();
    for (int i = 1; i < videos; ++i) {
        QFile f(folders.at(2) + QStringLiteral("/%1 Hymn.mp4").arg(i + 1, 3, 10, QLatin1Char('0')));
        // Bytes after the last box are left alone by the readers.
        if (!f.open(QIODevice::WriteOnly) || f.write(mp4 + QByteArray(i, '\0')) < 0)
            return 1;
    }
    const QStringList audioLines{QStringLiteral("HYXAudio:") + folders.mid(0, 2).join(QLatin1Char(','))};
    const QStringList videoLines{QStringLiteral("HYXVideo:") + folders.at(2)};
    const QString playList = root.filePath(QLatin1String(qv::hymn::kPlayListFile));

    qv::PlayTimeScan scan;
    MainThreadWatch watch;
    watch.start();
    const double audio = runScan(scan, audioLines, playList);
    const int recorded = lines(playList);
    const double again = runScan(scan, audioLines, playList);
    const double video = runScan(scan, videoLines, playList);
    watch.stop();
    const int recordedVideo = lines(playList) - recorded;

    // Cancel: a scan of everything again, from an empty play list.
    QFile::remove(playList);
    qv::hymn::PlayTimeTable::shared().clear();
    scan.start(audioLines + videoLines, playList);
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QElapsedTimer cancel;
    cancel.start();
    scan.cancel();
    while (scan.running())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);

    std::printf("scan_files_per_second %.1f\n", files / audio);
    std::printf("rescan_files_per_second %.0f\n", files / again);
    std::printf("recorded %d\n", recorded);
    std::printf("video_files %d\n", videos);
    std::printf("scan_video_files_per_second %.1f\n", videos / video);
    std::printf("recorded_video %d\n", recordedVideo);
    std::printf("main_thread_longest_wait_ms %lld\n", watch.longest());
    std::printf("cancel_ms %lld\n", cancel.elapsed());
    return 0;
}
