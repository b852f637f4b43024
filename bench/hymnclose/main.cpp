// quorvel-bench-hymnclose [RUNS]
// A window holding the real player, on a 1-second WAV played into the
// benchmark's own null sound sink, closed; the time from the close until its
// process has ended (its engines waited for or left), the median of RUNS
// processes (3 unless given). One figure per line:
//   close_no_hymn 15 ms                 no hymn played
//   close_hymn_ended_5s_before 20 ms    the hymn played to its end 5 s before the close
//   close_hymn_just_ended 3020 ms       the close right as the hymn ends (its sound sink may still
//                                       be draining: the end waits for it)
// A process that failed prints -1 and says why on stderr.
#include "bench/OffscreenDefault.h"
#include "platform/media/MediaBackend.h"
#include "platform/media/MediaPlayer.h"
#include "tests/support/lib/MediaFiles.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

using namespace qv;

namespace {

qint64 monotonicMs()
{
    QElapsedTimer t;
    t.start();
    return t.msecsSinceReference();
}

bool pumpUntil(const std::function<bool()> &done)
{
    const QDeadlineTimer guard(60000);
    while (!done() && !guard.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// One process: plays wav (unless idleMs < 0), waits idleMs after its end,
// closes the window and prints when it asked the close.
int child(int argc, char **argv, const QString &wav, int idleMs)
{
    QApplication app(argc, argv);
    {
        QWidget window;
        // The player lives with the window, as the play bar's does.
        IMediaPlayer *player = makeMediaPlayer().release();
        player->setParent(&window);
        window.resize(400, 300);
        window.show();
        if (idleMs >= 0) {
            bool started = false, ended = false;
            QObject::connect(player, &IMediaPlayer::stateChanged, player, [&](IMediaPlayer::State s) {
                started = started || s == IMediaPlayer::State::Playing;
                ended = ended || (started && s == IMediaPlayer::State::Stopped);
            });
            player->open(wav);
            player->play();
            if (!pumpUntil([&] { return ended; })) {
                std::fprintf(stderr, "the hymn did not play to its end\n");
                return 2;
            }
            const QDeadlineTimer idle(idleMs);
            pumpUntil([&] { return idle.hasExpired(); });
        }
        // Closed from inside the loop, as the window system closes it.
        QTimer::singleShot(0, &window, [&window] {
            std::printf("close %lld\n", static_cast<long long>(monotonicMs()));
            std::fflush(stdout);
            window.close();
        });
        app.exec();
    }
    return 0;
}

// From the close the child asked until it has ended, or -1.
qint64 closeMs(const QString &wav, int idleMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), wav, QString::number(idleMs)});
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        std::fprintf(stderr, "a close did not end its process\n");
        return -1;
    }
    const qint64 ended = monotonicMs();
    const QByteArray out = p.readAllStandardOutput();
    const qsizetype at = out.indexOf("close ");
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || at < 0) {
        std::fprintf(stderr, "a run failed (exit %d)\n", p.exitCode());
        return -1;
    }
    return ended - out.mid(at + 6).trimmed().toLongLong();
}

} // namespace

int main(int argc, char **argv)
{
    useOffscreenWithoutDisplay();
    PreferFfmpegMediaBackend();
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
        return child(argc, argv, QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    // The children inherit the sound server this starts.
    if (const QString why = qvtest::realMediaUnavailable(); !why.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("hymn.wav"));
    QFile f(wav);
    if (!f.open(QIODevice::WriteOnly) || f.write(qvtest::silentWav(1000)) < 0)
        return 1;
    f.close();

    struct Case {
        const char *name;
        int idleMs;
    };
    int failed = 0;
    for (const Case &c :
         {Case{"close_no_hymn", -1}, Case{"close_hymn_ended_5s_before", 5000}, Case{"close_hymn_just_ended", 0}}) {
        std::vector<qint64> times;
        for (int i = 0; i < runs; ++i) {
            const qint64 ms = closeMs(wav, c.idleMs);
            if (ms < 0)
                ++failed;
            else
                times.push_back(ms);
        }
        std::sort(times.begin(), times.end());
        std::printf("%s %lld ms\n", c.name,
                    static_cast<long long>(times.size() == size_t(runs) ? times[times.size() / 2] : -1));
        std::fflush(stdout);
    }
    return failed == 0 ? 0 : 1;
}
