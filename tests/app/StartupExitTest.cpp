// The program's event loop after the start-up stages: without a main window
// and with no window shown it is not run at all (nothing could end it).
#include "tests/app/StartupFixture.h"
#include "viewer/main/QuorvRV.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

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
    // Runs the start-up with the program's loop; a loop that would never end
    // is ended after 5 s and reported as -2.
    int run(const QList<StageEntry> &stages, qint64 *ms)
    {
        bool guardFired = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            guardFired = true;
            QApplication::exit(-2);
        });
        guard.start(5000);
        QElapsedTimer t;
        t.start();
        const int rc = RunStartup(stages, [] { return RunProgramLoop({}); });
        *ms = t.elapsed();
        return guardFired ? -2 : rc;
    }
};

} // namespace

TEST_F(StartupExitTest, WithoutAnyWindowShownTheProgramEndsAtOnce)
{
    for (const char *stage : {"Initialize", "Data", "Viewer"}) {
        SCOPED_TRACE(stage);
        qint64 ms = 0;
        EXPECT_EQ(run(failingAt(QString::fromLatin1(stage)), &ms), 1);
        EXPECT_EQ(Viewer, nullptr);
        EXPECT_LT(ms, 4000);
        DestroyProgramWindows();
    }
}

TEST_F(StartupExitTest, AWindowShownWithoutTheMainWindowKeepsTheLoopUntilItCloses)
{
    QWidget message;
    message.show();
    QTimer::singleShot(50, &message, [&message] { message.close(); });
    qint64 ms = 0;
    EXPECT_EQ(run(failingAt(QStringLiteral("Viewer")), &ms), 0);
}
