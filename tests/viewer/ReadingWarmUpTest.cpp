// The reading warm-up: after the main window's first paint, once per process,
// a step at a time between other events, leaving nothing behind.
#include "viewer/warmup/ReadingWarmUp.h"

#include "tests/viewer/ViewerFixture.h"
#include "viewer/main/QuorvRV.h"

#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

using namespace qv;

namespace {

// Notes whether the window had been exposed each time the event loop turned
// while the warm-up had not yet ended, and how often it turned.
struct Watch : QObject {
    QWindow *window = nullptr;
    bool exposed = false;
    bool warmBeforeExposed = false;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == window && event->type() == QEvent::Expose)
            exposed = true;
        if (ReadingWarmUp::done() && !exposed)
            warmBeforeExposed = true;
        return false;
    }
};

TEST(ReadingWarmUpTest, RunsOnceAfterTheFirstPaintBetweenOtherEventsAndLeavesNothingBehind)
{
    ScopedFakeServices fakes;
    auto viewer = qvtest::makeViewer(fakes, 1000, 700);
    auto *warm = new ReadingWarmUp(viewer.get());
    qvtest::settle();
    EXPECT_FALSE(ReadingWarmUp::done()) << "nothing before the window shows";
    const QWidgetList before = QApplication::topLevelWidgets();

    Watch watch;
    qApp->installEventFilter(&watch);
    viewer->show();
    watch.window = viewer->windowHandle();
    // A timer of the program's own keeps turning while the warm-up runs: it
    // yields between its steps.
    int turns = 0;
    QTimer other;
    QObject::connect(&other, &QTimer::timeout, [&] {
        if (watch.exposed && !ReadingWarmUp::done())
            ++turns;
    });
    other.start(0);
    ASSERT_TRUE(qvtest::waitFor([] { return ReadingWarmUp::done(); }));
    other.stop();
    qApp->removeEventFilter(&watch);
    EXPECT_TRUE(watch.exposed);
    EXPECT_FALSE(watch.warmBeforeExposed);
    EXPECT_GT(turns, 5);
    qvtest::settle();
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before.size()) << "the throw-away view is gone";

    // Once per process: another run, or another main window, does nothing.
    EXPECT_FALSE(warm->run());
    qvtest::dropViewer(viewer);
}

// Called directly it runs whole, before any paint (the program never does
// this; it shows the steps end in the same state).
TEST(ReadingWarmUpTest, ARunCalledDirectlyEndsIt)
{
    ScopedFakeServices fakes;
    auto viewer = qvtest::makeViewer(fakes, 800, 600);
    auto *warm = new ReadingWarmUp(viewer.get());
    EXPECT_TRUE(warm->run());
    EXPECT_TRUE(ReadingWarmUp::done());
    EXPECT_FALSE(warm->run());
    qvtest::showViewer(*viewer);
    qvtest::settle();
    EXPECT_TRUE(ReadingWarmUp::done());
    qvtest::dropViewer(viewer);
}

} // namespace
