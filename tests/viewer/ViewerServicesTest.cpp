/*
 * Checks the viewer clock and the startup texts. A fake clock installed for each test's scope
 * drives GetNow, which must never go backwards until ResetNow takes the clock again. The startup
 * helpers are checked for formatting a time, unwrapping a nested exception into header plus inner
 * text, and producing a fixed build stamp.
 */
#include "viewer/main/ViewerServices.h"
#include "viewer/main/StartupLog.h"
#include "viewer/main/ViewerClock.h"

#include "platform/core/Clock.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace qv;

namespace {

// Installs its FakeClock as the current clock for the life of the scope and uninstalls it on
// destruction, so later tests never read a clock that no longer exists.
class FakeClockScope
{
public:
    explicit FakeClockScope(const QDateTime &start) : clock(start) { setCurrentClock(&clock); }
    ~FakeClockScope() { setCurrentClock(nullptr); }
    FakeClock clock;
};

TEST(GetNow, NeverGoesBackWhenTheClockDoes)
{
    const QDateTime t0(QDate(2026, 3, 1), QTime(10, 0, 0));
    FakeClockScope fc(t0);
    ResetNow();
    EXPECT_EQ(GetNow(), t0);
    fc.clock.advanceMs(500);
    EXPECT_EQ(GetNow(), t0.addMSecs(500));
    // GetNow holds the highest time it has returned (t0 plus 500 ms) while the clock sits below
    // it. It follows the clock again only once the clock passes that mark, as the 501 ms step
    // shows.
    fc.clock.set(t0.addSecs(-3600)); // clock set back an hour
    EXPECT_EQ(GetNow(), t0.addMSecs(500));
    fc.clock.set(t0.addMSecs(499));
    EXPECT_EQ(GetNow(), t0.addMSecs(500));
    fc.clock.set(t0.addMSecs(501)); // passes it again
    EXPECT_EQ(GetNow(), t0.addMSecs(501));
}

TEST(GetNow, ResetFollowsTheClock)
{
    const QDateTime t0(QDate(2026, 3, 1), QTime(10, 0, 0));
    FakeClockScope fc(t0);
    ResetNow();
    // Only the ResetNow below makes the earlier time visible; without it GetNow would still report
    // t0.
    fc.clock.set(t0.addDays(-1));
    ResetNow(); // the main window's creation takes the current time as it is
    EXPECT_EQ(GetNow(), t0.addDays(-1));
}

TEST(StartupTexts, TimeFormatAndInnerException)
{
    EXPECT_EQ(StartupTimeText(QDateTime(QDate(2026, 2, 9), QTime(21, 5, 7))), QStringLiteral("02/09/2026 21:05:07"));

    std::exception_ptr plain = std::make_exception_ptr(std::runtime_error("boom"));
    // A plain exception gives just its what() text after the header.
    EXPECT_EQ(WithInner(QStringLiteral("H: "), DescribeException(plain)), QStringLiteral("H: boom"));

    std::exception_ptr nested;
    try {
        try {
            throw std::runtime_error("inner cause");
        } catch (...) {
            // The nested case appends the inner exception's text after a CRLF and "Inner
            // Exception: ", following the outer text.
            std::throw_with_nested(std::runtime_error("outer"));
        }
    } catch (...) {
        nested = std::current_exception();
    }
    EXPECT_EQ(WithInner(QStringLiteral("H: "), DescribeException(nested)),
              QStringLiteral("H: outer\r\nInner Exception: inner cause"));
}

TEST(StartupTexts, BuildStamp)
{
    EXPECT_EQ(GetBuildDateTime(), QStringLiteral("Release 2026/02/09_09:00"));
}

} // namespace
