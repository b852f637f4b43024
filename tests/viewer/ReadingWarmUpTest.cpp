// The reading warm-up: after the main window's first paint, once per process,
// a step at a time between other events, leaving nothing behind.
#include "viewer/warmup/ReadingWarmUp.h"

#include "platform/ui/RichView.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/main/QuorvRV.h"

#include <QWindow>

#include <gtest/gtest.h>

using namespace qv;

namespace {

// Notes whether the window had been exposed before the warm-up ended, whether
// a throw-away view (a rich view of no window) came to life, and the warm-up's
// steps (each a queued call it makes to itself): a call of ours posted as one
// step begins must have run before the next one does.
struct Watch : QObject {
    QWindow *window = nullptr;
    bool exposed = false;
    bool warmBeforeExposed = false;
    bool throwAwayView = false;
    int steps = 0;
    int stepsBackToBack = 0;
    bool oursPending = false;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == window && event->type() == QEvent::Expose)
            exposed = true;
        if (ReadingWarmUp::done() && !exposed)
            warmBeforeExposed = true;
        if (auto *view = qobject_cast<RichView *>(watched); view && !view->parentWidget())
            throwAwayView = true;
        if (event->type() == QEvent::MetaCall && qobject_cast<ReadingWarmUp *>(watched)) {
            ++steps;
            if (oursPending)
                ++stepsBackToBack;
            oursPending = true;
            QMetaObject::invokeMethod(
                this, [this] { oursPending = false; }, Qt::QueuedConnection);
        }
        return false;
    }
};

TEST(ReadingWarmUpTest, RunsOnceAfterTheFirstPaintBetweenOtherEventsAndLeavesNothingBehind)
{
    ScopedFakeServices fakes;
    auto viewer = qvtest::makeViewer(fakes, 1000, 700);
    new ReadingWarmUp(viewer.get());
    qvtest::settle();
    EXPECT_FALSE(ReadingWarmUp::done()) << "nothing before the window shows";
    const QWidgetList before = QApplication::topLevelWidgets();

    Watch watch;
    qApp->installEventFilter(&watch);
    viewer->show();
    watch.window = viewer->windowHandle();
    ASSERT_TRUE(qvtest::waitFor([] { return ReadingWarmUp::done(); }));
    qApp->removeEventFilter(&watch);
    EXPECT_TRUE(watch.exposed);
    EXPECT_FALSE(watch.warmBeforeExposed);
    EXPECT_TRUE(watch.throwAwayView);
    // A step at a time, the program's own events between them.
    EXPECT_GE(watch.steps, 3);
    EXPECT_EQ(watch.stepsBackToBack, 0) << "of " << watch.steps << " steps";
    qvtest::settle();
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before.size()) << "the throw-away view is gone";
    qvtest::dropViewer(viewer);

    // Once per process: another main window's first paint warms nothing.
    ScopedFakeServices fakes2;
    auto second = qvtest::makeViewer(fakes2, 800, 600);
    new ReadingWarmUp(second.get());
    Watch again;
    qApp->installEventFilter(&again);
    second->show();
    again.window = second->windowHandle();
    ASSERT_TRUE(qvtest::waitFor([&] { return again.exposed; }));
    qvtest::settle();
    qApp->removeEventFilter(&again);
    EXPECT_FALSE(again.throwAwayView);
    qvtest::dropViewer(second);
}

} // namespace
