// quorvel-bench-hymnclose [RUNS]
// A window holding the real player, on a 1-second WAV played into the
// benchmark's own null sound sink, closed; the time from the close until its
// process has ended (its let-go engines left to the system), the median of RUNS
// processes (3 unless given). One figure per line:
//   close_no_hymn 60 ms                 no hymn played
//   close_hymn_ended_5s_before 95 ms    the hymn played to its end 5 s before the close
//   close_hymn_just_ended 55 ms         the close right as the hymn ends (its sound sink may still
//                                       be draining)
//   close_hymn_playing 50 ms            the close while the hymn plays
//   close_hymn_paused_5s_before 100 ms  the hymn paused 5 s before the close
// A process that failed prints -1 and says why on stderr.
//
// quorvel-bench-hymnclose --crashes RUNS AT_ONCE CORES PROGRAM...
// The end's crash count: RUNS processes of each PROGRAM (this program or an
// earlier build of it), AT_ONCE at a time, the programs taken in turn, each
// playing a WAV and an MP4 in turn 30 times for 0.7 s then Stop, idle 5 s,
// its window closed, the process ended as the program ends it; beside a second program playing on the same sound
// server and eight CPU-bound processes, core dumps on (written in CORES).
// One line per program: `crashes PROGRAM N of RUNS signals S...`.
#include "bench/OffscreenDefault.h"
#include "platform/core/ProcessEnd.h"
#include "platform/media/MediaBackend.h"
#include "platform/media/MediaPlayer.h"
#include "tests/support/lib/MediaFiles.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <sys/resource.h>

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

// How the hymn stands when the window closes.
enum class Before { NoHymn, Ended, Playing, Paused };

// One process: plays wav as `before` says, waits idleMs after that, closes
// the window and prints when it asked the close.
int child(int argc, char **argv, const QString &wav, Before before, int idleMs)
{
    QApplication app(argc, argv);
    {
        QWidget window;
        // The player lives with the window, as the play bar's does.
        IMediaPlayer *player = makeMediaPlayer().release();
        player->setParent(&window);
        window.resize(400, 300);
        window.show();
        if (before != Before::NoHymn) {
            bool started = false, ended = false;
            QObject::connect(player, &IMediaPlayer::stateChanged, player, [&](IMediaPlayer::State s) {
                started = started || s == IMediaPlayer::State::Playing;
                ended = ended || (started && s == IMediaPlayer::State::Stopped);
            });
            player->open(wav);
            player->play();
            if (!pumpUntil([&] { return before == Before::Ended ? ended : started; })) {
                std::fprintf(stderr, "the hymn did not play\n");
                return 2;
            }
            if (before == Before::Paused)
                player->pause();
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

// One process of the crash count: plays wav and mp4 in turn, each 0.7 s
// then stopped, 30 times; then idles 5 s and closes its window.
int churn(int argc, char **argv, const QString &wav, const QString &mp4)
{
    QApplication app(argc, argv);
    int rc = 0;
    {
        QWidget window;
        IMediaPlayer *player = makeMediaPlayer().release();
        player->setParent(&window);
        auto *area = new QWidget;
        (new QVBoxLayout(&window))->addWidget(area);
        player->attachVideo(area);
        window.resize(400, 300);
        window.show();
        bool playing = false;
        QObject::connect(player, &IMediaPlayer::stateChanged, player,
                         [&](IMediaPlayer::State s) { playing = s == IMediaPlayer::State::Playing; });
        for (int i = 0; i < 30 && rc == 0; ++i) {
            player->open(i % 2 == 0 ? wav : mp4);
            player->play();
            if (!pumpUntil([&] { return playing; })) {
                std::fprintf(stderr, "play %d did not start\n", i);
                rc = 2;
            }
            const QDeadlineTimer heard(700);
            pumpUntil([&] { return heard.hasExpired(); });
            player->stop();
        }
        const QDeadlineTimer idle(5000);
        pumpUntil([&] { return idle.hasExpired(); });
        QTimer::singleShot(0, &window, [&window] { window.close(); });
        const int loop = app.exec();
        rc = rc != 0 ? rc : loop;
    }
    return rc;
}

// The second program on the sound server: plays a short wav again and again
// until killed, a fresh stream each time, so the server has news for every
// client all along.
int hum(int argc, char **argv, const QString &wav)
{
    QApplication app(argc, argv);
    IMediaPlayer *player = makeMediaPlayer().release();
    player->setParent(&app);
    QObject::connect(player, &IMediaPlayer::stateChanged, player, [player](IMediaPlayer::State s) {
        if (s == IMediaPlayer::State::Stopped)
            QTimer::singleShot(0, player, [player] { player->play(); });
    });
    player->open(wav);
    player->play();
    return app.exec();
}

QProcess *startChild(const QStringList &args, const QString &cwd = QString())
{
    auto *p = new QProcess;
    p->setStandardOutputFile(QProcess::nullDevice());
    // What the media libraries say goes beside the cores.
    p->setStandardErrorFile(cwd.isEmpty() ? QProcess::nullDevice() : cwd + QStringLiteral("/children.log"),
                            QIODevice::Append);
    if (!cwd.isEmpty())
        p->setWorkingDirectory(cwd);
    p->start(args.first(), args.mid(1));
    return p;
}

void stopChild(QProcess *p)
{
    p->kill();
    p->waitForFinished(10000);
    delete p;
}

int crashes(int runs, int atOnce, const QString &cores, const QStringList &programs)
{
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("hymn17.wav")), mp4 = dir.filePath(QStringLiteral("hymn17.mp4")),
                  clip = dir.filePath(QStringLiteral("clip.wav"));
    for (const auto &[path, ms] : {std::pair{wav, 3000}, std::pair{clip, 300}}) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(qvtest::silentWav(ms)) < 0)
            return 1;
    }
    if (const QString why = qvtest::writeVideoMp4(mp4, 3000); !why.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    QDir().mkpath(cores);
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_CORE, &unlimited);

    std::vector<QProcess *> load;
    for (int i = 0; i < 8; ++i)
        load.push_back(
            startChild({QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("exec yes >/dev/null")}));
    QProcess *other = startChild({QCoreApplication::applicationFilePath(), QStringLiteral("--hum"), clip});

    struct Count {
        int ended = 0, crashed = 0, failed = 0;
        std::map<int, int> signals;
    };
    std::vector<Count> counts(size_t(programs.size()));
    struct Running {
        QProcess *process;
        size_t program;
        QDeadlineTimer guard;
    };
    std::vector<Running> running;
    int started = 0, done = 0;
    const int total = runs * int(programs.size());
    while (started < total || !running.empty()) {
        while (started < total && int(running.size()) < atOnce) {
            const size_t which = size_t(started % programs.size());
            running.push_back({startChild({programs[qsizetype(which)], QStringLiteral("--churn"), wav, mp4}, cores),
                               which, QDeadlineTimer(300000)});
            ++started;
        }
        for (auto it = running.begin(); it != running.end();) {
            QProcess *p = it->process;
            if (!p->waitForFinished(50) && p->state() != QProcess::NotRunning) {
                if (!it->guard.hasExpired()) {
                    ++it;
                    continue;
                }
                std::fprintf(stderr, "%s: a run hung\n", qPrintable(programs[qsizetype(it->program)]));
                p->kill();
                p->waitForFinished(10000);
                ++counts[it->program].failed;
            } else if (p->exitStatus() == QProcess::CrashExit) {
                Count &c = counts[it->program];
                ++c.crashed;
                ++c.signals[p->exitCode()];
                std::fprintf(stderr, "%s: ended by signal %d\n", qPrintable(programs[qsizetype(it->program)]),
                             p->exitCode());
            } else if (p->error() == QProcess::FailedToStart || p->exitCode() != 0) {
                ++counts[it->program].failed;
            }
            ++counts[it->program].ended;
            delete p;
            it = running.erase(it);
            std::fprintf(stderr, "progress %d of %d\n", ++done, total);
        }
    }
    stopChild(other);
    for (QProcess *p : load)
        stopChild(p);
    for (size_t i = 0; i < counts.size(); ++i) {
        std::printf("crashes %s %d of %d failed %d signals", qPrintable(programs[qsizetype(i)]), counts[i].crashed,
                    counts[i].ended, counts[i].failed);
        for (const auto &[sig, n] : counts[i].signals)
            std::printf(" %d:%d", sig, n);
        std::printf("\n");
    }
    std::fflush(stdout);
    return 0;
}

// From the close the child asked until it has ended, or -1.
qint64 closeMs(const QString &wav, Before before, int idleMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--child"), wav, QString::number(int(before)), QString::number(idleMs)});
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
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0)
        return EndProcess(
            child(argc, argv, QString::fromLocal8Bit(argv[2]), Before(std::atoi(argv[3])), std::atoi(argv[4])));
    if (argc == 4 && std::strcmp(argv[1], "--churn") == 0)
        return EndProcess(churn(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])));
    if (argc == 3 && std::strcmp(argv[1], "--hum") == 0)
        return hum(argc, argv, QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    if (argc >= 6 && std::strcmp(argv[1], "--crashes") == 0) {
        if (const QString why = qvtest::realMediaUnavailable(); !why.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(why));
            return 1;
        }
        QStringList programs;
        for (int i = 5; i < argc; ++i)
            programs << QString::fromLocal8Bit(argv[i]);
        return crashes(std::max(1, std::atoi(argv[2])), std::max(1, std::atoi(argv[3])),
                       QString::fromLocal8Bit(argv[4]), programs);
    }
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
        Before before;
        int idleMs;
    };
    int failed = 0;
    for (const Case &c :
         {Case{"close_no_hymn", Before::NoHymn, 0}, Case{"close_hymn_ended_5s_before", Before::Ended, 5000},
          Case{"close_hymn_just_ended", Before::Ended, 0}, Case{"close_hymn_playing", Before::Playing, 0},
          Case{"close_hymn_paused_5s_before", Before::Paused, 5000}}) {
        std::vector<qint64> times;
        for (int i = 0; i < runs; ++i) {
            const qint64 ms = closeMs(wav, c.before, c.idleMs);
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
