/*
 * A process-wide clock that never goes back: GetNow keeps its latest result, so a clock set back
 * repeats that time until it catches up, and ResetNow re-bases it.
 */
#include "viewer/main/ViewerClock.h"

#include "platform/core/Clock.h"

namespace qv {

namespace {
QDateTime g_lastNow;
} // namespace

std::recursive_mutex &ViewerLock()
{
    static std::recursive_mutex lock;
    return lock;
}

QDateTime GetNow()
{
    std::lock_guard lk(ViewerLock());
    const QDateTime now = currentClock().now();
    if (!g_lastNow.isValid() || now >= g_lastNow)
        g_lastNow = now;
    return g_lastNow;
}

void ResetNow()
{
    std::lock_guard lk(ViewerLock());
    g_lastNow = currentClock().now();
}

} // namespace qv
