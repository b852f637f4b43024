// The play-time scan over 500 generated short WAV files (2 to 4 s of silence)
// in two folders. Prints one figure per line:
//   scan_files_per_second     the first scan, every file opened in the media back-end, files/s
//   rescan_files_per_second   the scan again, every file found in the play list, files/s
//   recorded                  play-list lines written by the first scan (500 expected)
#include "bench/OffscreenDefault.h"
#include "book/hymn/HymnData.h"
#include "customization/hymn/PlayTimeScan.h"
#include "tests/support/lib/MediaFiles.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaPlayer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

double runScan(qv::PlayTimeScan &scan, const QStringList &lines, const QString &playList)
{
    QElapsedTimer t;
    t.start();
    if (!scan.start(lines, playList))
        return -1;
    while (scan.running())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return double(t.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    useOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    if (!QMediaPlayer().isAvailable()) {
        std::fprintf(stderr, "no media back-end: nothing measured\n");
        return 1;
    }
    QTemporaryDir root;
    const int files = 500;
    QStringList folders;
    for (const char *name : {"audio1", "audio2"}) {
        folders << root.filePath(QString::fromLatin1(name));
        QDir().mkpath(folders.last());
    }
    for (int i = 0; i < files; ++i) {
        QFile f(folders.at(i % 2) + QStringLiteral("/%1 Hymn.wav").arg(i + 1, 3, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::WriteOnly) || f.write(qvtest::silentWav(2000 + (i % 5) * 500)) < 0)
            return 1;
    }
    const QStringList lines{QStringLiteral("HYXAudio:") + folders.join(QLatin1Char(','))};
    const QString playList = root.filePath(QLatin1String(qv::hymn::kPlayListFile));

    qv::PlayTimeScan scan;
    const double first = runScan(scan, lines, playList);
    QFile list(playList);
    const int recorded = list.open(QIODevice::ReadOnly) ? int(list.readAll().count('\n')) : 0;
    const double again = runScan(scan, lines, playList);
    std::printf("scan_files_per_second %.1f\n", files / first);
    std::printf("rescan_files_per_second %.0f\n", files / again);
    std::printf("recorded %d\n", recorded);
    return 0;
}
