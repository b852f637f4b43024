// The system ends the program (a log-out's SIGTERM, SIGINT, SIGHUP) while
// a book download runs: a child process runs the program's stages as main
// does, with the end signals installed as main installs them, starts the
// download from the download window against a trickling server and says so
// once bytes are being written; the test sends the signal there. The
// program ends as its user's close ends it; a second signal during that
// close ends it at once; a run killed outright leaves no temporary file.
#include "app/ProgramStages.h"
#include "customization/hymn/DownloadForm.h"
#include "customization/settings/CustomizationForm.h"
#include "foundation/Configuration.h"
#include "foundation/Environment.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"
#include "foundation/ui/TBaseForm.h"
#include "platform/core/ExceptionBoundary.h"
#include "platform/core/Threads.h"
#include "platform/ui/FakeServices.h"
#include "tests/support/lib/HttpTestServer.h"
#include "tests/support/lib/TempDir.h"
#include "tests/support/lib/WindowSystemClose.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/ViewerTestAccess.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

using namespace qv;

namespace {

const char *const kRootVariable = "QV_SYSTEM_END_ROOT";
// What the child holds once its download runs: "close" holds the main
// window's close at a gate that opens only at the hang guard; "box" has a
// question box up in its own loop.
const char *const kHoldVariable = "QV_SYSTEM_END_HOLD";
constexpr int kHangGuardMs = 60000;
// The test's own waits on the child outlast the child's guard.
constexpr int kChildGuardMs = 3 * kHangGuardMs;

void say(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

// A press and release on w at `at` as the window system hands them over.
void clickAt(QWidget *w, QPoint at)
{
    QWindow *window = w->window()->windowHandle();
    ASSERT_TRUE(window && w->isVisible() && w->isEnabled()) << w->objectName().toStdString();
    static int stamp = 2000000000;
    const QPointF local = w->mapTo(w->window(), at);
    for (const auto &[type, buttons] : {std::pair{QEvent::MouseButtonPress, Qt::MouseButtons(Qt::LeftButton)},
                                        std::pair{QEvent::MouseButtonRelease, Qt::MouseButtons(Qt::NoButton)}}) {
        stamp += type == QEvent::MouseButtonPress ? 10000 : 10;
        qt_handleMouseEvent(window, local, window->mapToGlobal(local), buttons, Qt::LeftButton, type, Qt::NoModifier,
                            stamp);
    }
}

void click(QWidget *w)
{
    ASSERT_TRUE(w);
    clickAt(w, w->rect().center());
}

// Holds the main window's close where it begins, as a close that takes long would.
class CloseGate : public QObject
{
protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (receiver == Viewer && event->type() == QEvent::Close) {
            say("closing");
            const QDeadlineTimer guard(kHangGuardMs);
            while (!guard.hasExpired())
                QThread::msleep(5);
            say("gate opened");
        }
        return false;
    }
};

// The child: the program's stages and loop, a book download running from a
// trickling server, until the system ends it.
TEST(SystemEnd, ChildDownloadsUntilEnded)
{
    const QString root = qEnvironmentVariable(kRootVariable);
    if (root.isEmpty())
        GTEST_SKIP() << "run by the other SystemEnd cases";
    const QString hold = qEnvironmentVariable(kHoldVariable);
    FixedEnvironment env;
    env.program = root + QStringLiteral("/opt/quorvellanthine");
    env.userRoot = root + QStringLiteral("/config");
    env.sharedRoot = root + QStringLiteral("/share");
    env.current = root;
    env.clock = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    ScopedEnvironment guard(&env);
    ResetProgramFoldersForTests();
    QDir().mkpath(root + QStringLiteral("/opt"));
    ASSERT_TRUE(qvtest::writeFile(ProductFolder(env.sharedRoot) + QLatin1Char('/') + HelpBookName, "help"));
    GetHomePath();
    ScopedFakeServices fakes;
    fakes.displays.value.displays = {DisplayRect{0, 0, 1920, 1040}};
    fakes.displays.value.primary = 0;

    qvtest::HttpTestServer server;
    server.addFixture("/books/available", "20000 Far Bible.quorvel\n");
    server.addTrickle("/books/Far%20Bible.quorvel", QByteArray(20000, 'b'), 5);

    // The close writes the main window's place; the Open tab stays in front.
    ASSERT_TRUE(UserIni);
    UserIni->WriteString(QStringLiteral("Options"), QStringLiteral("Options"),
                         QStringLiteral("\"attr=FormPos=true,attr=StartHELP=false\""));
    UserIni->UpdateFile();
    // As main installs it: once the application object is made.
    InstallSystemEnd();
    RunStartup(ProgramStages([] { QApplication::setQuitOnLastWindowClosed(false); }), [] { return 0; });
    ASSERT_NE(Viewer, nullptr);
    ASSERT_TRUE(HomeIni && UserIni);
    HomeIni->WriteString(QStringLiteral("Options"), QStringLiteral("UpdateServer"), server.url(QStringLiteral("/")));
    HomeIni->UpdateFile();
    Viewer->FormPaint();
    qvtest::settle();
    ASSERT_TRUE(Configuration && Configuration->RememberDisplay && !Configuration->StartHelp);

    QWidget *settings = ViewerTestAccess::utility(*Viewer).btCustomization;
    ASSERT_TRUE(qvtest::waitFor([settings] { return settings->isVisible() && settings->isEnabled(); }))
        << "visible " << settings->isVisible() << " enabled " << settings->isEnabled();
    click(settings);
    ASSERT_TRUE(qvtest::waitFor([] { return Customization && Customization->isVisible(); }));
    click(Customization->btAvailable);
    ASSERT_TRUE(qvtest::waitFor([] { return Download->isVisible() && Download->offerBoxes().size() == 1; }));
    QCheckBox *box = Download->offerBoxes().first();
    clickAt(box, QPoint(6, box->height() / 2));
    ASSERT_TRUE(box->isChecked());
    click(Download->btDownload);
    // A bar past its start: the worker has taken some of the answer into its file.
    ASSERT_TRUE(qvtest::waitFor([box] { return Download->isDownloading() && TDownload::barOf(box)->value() > 2; }));
    // From here only the close writes the main window's place.
    UserIni->DeleteKey(QStringLiteral("Forms"), QStringLiteral("Viewer"));
    UserIni->UpdateFile();

    CloseGate gate;
    if (hold == QLatin1String("close"))
        Viewer->installEventFilter(&gate);
    say("home " + QFile::encodeName(HomePath));
    say("ini " + QFile::encodeName(UserIni->FileName()));
    QTimer::singleShot(0, Viewer, [hold] {
        if (hold != QLatin1String("box")) {
            say("downloading");
            return;
        }
        QMessageBox question(QMessageBox::Question, QStringLiteral("Quorvellanthine"), QStringLiteral("Go on?"),
                             QMessageBox::Yes | QMessageBox::No, Viewer);
        QTimer::singleShot(0, &question, [] { say("downloading"); });
        question.exec();
    });
    QTimer hang;
    hang.setSingleShot(true);
    QObject::connect(&hang, &QTimer::timeout, [] {
        say("hang guard");
        QCoreApplication::exit(-2);
    });
    hang.start(kHangGuardMs);
    const int rc = RunProgramLoop({});
    hang.stop();
    const bool ended = EndProgram(kHangGuardMs);
    say("ended " + QByteArray::number(rc));
    EXPECT_EQ(rc, 0) << "the loop ran into its hang guard";
    EXPECT_TRUE(ended) << "a job outlived the program";
    setQuitting(false);
    ResetConfigurationForTests();
    TBase::SetMainWindow(nullptr);
    setExceptionHandler(nullptr);
    ResetProgramFoldersForTests();
}

// The child process, its folders and what it said.
class Child
{
public:
    explicit Child(const QString &hold = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kRootVariable), root_.path());
        env.insert(QString::fromLatin1(kHoldVariable), hold);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=SystemEnd.ChildDownloadsUntilEnded")});
    }
    ~Child()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(kChildGuardMs);
        }
    }

    // Reads what the child says until it says `line`; false when it ended first.
    bool waitFor(const QByteArray &line)
    {
        const QDeadlineTimer guard(kChildGuardMs);
        while (!lines_.contains(line) && !guard.hasExpired()) {
            if (process_.state() == QProcess::NotRunning && !process_.bytesAvailable())
                break;
            process_.waitForReadyRead(100);
            take();
        }
        return lines_.contains(line);
    }
    void signal(int s) { ::kill(pid_t(process_.processId()), s); }
    bool finished()
    {
        const bool done = process_.waitForFinished(kChildGuardMs);
        take();
        return done;
    }
    QProcess &process() { return process_; }
    bool said(const QByteArray &line) const { return lines_.contains(line); }
    // The value of the line "name value".
    QString value(const QByteArray &name) const
    {
        for (const QByteArray &l : lines_)
            if (l.startsWith(name + ' '))
                return QFile::decodeName(l.mid(name.size() + 1));
        return {};
    }
    // The download's temporary files that have a name in the home folder.
    QStringList partFiles() const
    {
        return QDir(value("home"))
            .entryList({QStringLiteral(".quorvel-download-*")}, QDir::Files | QDir::Hidden | QDir::System);
    }
    // The main window's place as the settings file holds it.
    QString keptPlace() const
    {
        return TQXMemIniFile(value("ini")).ReadString(QStringLiteral("Forms"), QStringLiteral("Viewer"), QString());
    }
    std::string output() { return (stdout_ + process_.readAllStandardError()).toStdString(); }

private:
    void take()
    {
        const QByteArray more = process_.readAllStandardOutput();
        stdout_ += more;
        pending_ += more;
        qsizetype nl;
        while ((nl = pending_.indexOf('\n')) >= 0) {
            lines_ << pending_.left(nl);
            pending_.remove(0, nl + 1);
        }
    }

    qvtest::TempDir root_;
    QProcess process_;
    QByteArray stdout_, pending_;
    QList<QByteArray> lines_;
};

// Each end signal, while the download writes (and with a question box up):
// the program ends by itself as its close ends it, the download cancelled
// and its file gone, what the close writes written.
TEST(SystemEnd, ASignalEndsTheProgramAsItsClose)
{
    const struct {
        const char *what;
        int signal;
        const char *hold;
    } cases[] = {
        {"SIGTERM", SIGTERM, ""},
        {"SIGINT", SIGINT, ""},
        {"SIGHUP", SIGHUP, ""},
        {"SIGTERM with a question box up", SIGTERM, "box"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Child child(QString::fromLatin1(c.hold));
        ASSERT_TRUE(child.waitFor("downloading")) << child.output();
        ASSERT_TRUE(child.keptPlace().isEmpty());
        child.signal(c.signal);
        ASSERT_TRUE(child.finished()) << child.output();
        EXPECT_EQ(child.process().exitStatus(), QProcess::NormalExit) << "ended by the signal itself";
        EXPECT_EQ(child.process().exitCode(), 0) << child.output();
        EXPECT_TRUE(child.said("ended 0")) << child.output();
        EXPECT_EQ(child.partFiles(), QStringList());
        EXPECT_FALSE(child.keptPlace().isEmpty()) << "the close's settings were not written";
    }
}

// A second signal while the close runs (held at a gate) ends the process at
// once: the gate never opens.
TEST(SystemEnd, ASecondSignalDuringTheCloseEndsTheProgramAtOnce)
{
    Child child(QStringLiteral("close"));
    ASSERT_TRUE(child.waitFor("downloading")) << child.output();
    child.signal(SIGTERM);
    ASSERT_TRUE(child.waitFor("closing")) << child.output();
    child.signal(SIGINT);
    ASSERT_TRUE(child.finished()) << child.output();
    EXPECT_EQ(child.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.process().exitCode(), 128 + SIGINT);
    EXPECT_FALSE(child.said("gate opened"));
    EXPECT_FALSE(child.said("ended 0"));
}

// A run killed outright while its download writes leaves no temporary file
// with a name: it had none while it was written.
TEST(SystemEnd, AKilledDownloadLeavesNoTemporaryFile)
{
    Child child;
    ASSERT_TRUE(child.waitFor("downloading")) << child.output();
    child.signal(SIGKILL);
    ASSERT_TRUE(child.finished());
    EXPECT_EQ(child.process().exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(child.partFiles(), QStringList());
}

} // namespace
