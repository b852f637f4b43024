// The tests' own sound output, apart from the media writers: a program that
// plays on the real back end without writing video links no FFmpeg library.
#include "tests/support/lib/MediaFiles.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <sys/prctl.h>

#include <csignal>

namespace qvtest {

namespace {

// A sound server of the test process's own: a PulseAudio daemon with only a
// null sink, reached through PULSE_SERVER. It ends with the process.
class TestSoundServer
{
public:
    TestSoundServer()
    {
        const QString exe = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (exe.isEmpty()) {
            why_ = QStringLiteral("no pulseaudio program to give the tests a sound output (scripts/setup.sh "
                                  "installs it)");
            return;
        }
        const QString socket = dir_.filePath(QStringLiteral("native"));
        process_.setProgram(exe);
        process_.setArguments({QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                               QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                               QStringLiteral("--disable-shm=yes"), QStringLiteral("--log-target=stderr"),
                               QStringLiteral("--log-level=error"), QStringLiteral("-L"),
                               QStringLiteral("module-null-sink sink_name=qvtest_null"), QStringLiteral("-L"),
                               QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Its own runtime and state folders: nothing of a desktop session's.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir_.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("PULSE_STATE_PATH"), dir_.filePath(QStringLiteral("state")));
        env.insert(QStringLiteral("HOME"), dir_.path());
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The daemon goes when the test program does, even when it crashes.
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        process_.start();
        // A busy machine may take its time: the waits guard against a hang only.
        if (!process_.waitForStarted(60000)) {
            why_ = QStringLiteral("pulseaudio did not start: ") + process_.errorString();
            return;
        }
        const QDeadlineTimer guard(60000);
        while (!QFileInfo(socket).exists() && !guard.hasExpired()) {
            if (process_.state() != QProcess::Running)
                break;
            QThread::msleep(10);
        }
        if (!QFileInfo(socket).exists()) {
            why_ = QStringLiteral("pulseaudio started but offers no socket");
            return;
        }
        qputenv("PULSE_SERVER", (QStringLiteral("unix:") + socket).toLocal8Bit());
    }
    ~TestSoundServer()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(3000))
                process_.kill();
            process_.waitForFinished(1000);
        }
    }
    QString why() const { return why_; }

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString why_;
};

} // namespace

QString realMediaUnavailable()
{
    if (const char *why = realMediaSkippedHere())
        return QString::fromUtf8(why);
    static TestSoundServer server;
    if (!server.why().isEmpty())
        return server.why();
    if (!QMediaPlayer().isAvailable())
        return QStringLiteral("Qt Multimedia has no media back end on this machine (libqt6multimedia6 "
                              "carries its FFmpeg plugin; scripts/setup.sh installs it)");
    return QString();
}

} // namespace qvtest
