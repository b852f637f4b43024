// The program's event loop after the start-up stages: without a main window
// and with no window shown it is not run at all (nothing could end it).
#include "tests/app/StartupFixture.h"
#include "viewer/main/QuorvRV.h"

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace qv;

namespace {

class StartupExitTest : public qvtest::StartupFixture
{
protected:
    QList<StageEntry> failingAt(const QString &stage)
    {
        return ProgramStages([] { QApplication::setQuitOnLastWindowClosed(false); },
                             [stage](const QString &s) {
                                 if (s == stage)
                                     throw std::runtime_error("boom");
                             });
    }
    // Runs the start-up with the program's loop; once that loop runs (this
    // thread's loop level says so), `inLoop` is called from it. A loop that
    // never ends is ended after two minutes, as a hang, and reported as -3.
    int run(const QList<StageEntry> &stages, const std::function<void()> &inLoop)
    {
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (QThread::currentThread()->loopLevel() == 0)
                return; // the stages serving events, not the program's loop
            watch.stop();
            loopRan = true;
            inLoop();
        });
        watch.start(0);
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QApplication::exit(-3); });
        guard.start(120000);
        return RunStartup(stages, [] { return RunProgramLoop({}); });
    }
    bool loopRan = false;
};

} // namespace

TEST_F(StartupExitTest, WithoutAnyWindowShownTheProgramEndsAtOnce)
{
    for (const char *stage : {"Initialize", "Data", "Viewer"}) {
        SCOPED_TRACE(stage);
        loopRan = false;
        EXPECT_EQ(run(failingAt(QString::fromLatin1(stage)), [] { QApplication::exit(-2); }), 1);
        EXPECT_FALSE(loopRan) << "a loop nothing could end was run";
        EXPECT_EQ(Viewer, nullptr);
        DestroyProgramWindows();
    }
}

TEST_F(StartupExitTest, AWindowShownWithoutTheMainWindowKeepsTheLoopUntilItCloses)
{
    QWidget message;
    message.show();
    // Closed from inside the loop: the last window closing ends it.
    EXPECT_EQ(run(failingAt(QStringLiteral("Viewer")), [&message] { message.close(); }), 0);
    EXPECT_TRUE(loopRan);
}
