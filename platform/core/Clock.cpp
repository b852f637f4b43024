/*
 * Hands out the installed clock through an atomic pointer, or the system clock when none is
 * installed.
 */
#include "platform/core/Clock.h"

#include <atomic>

namespace qv {

namespace {
const SystemClock g_system;
std::atomic<const Clock *> g_clock{nullptr};
} // namespace

const Clock &currentClock()
{
    const Clock *c = g_clock.load();
    return c ? *c : g_system;
}

void setCurrentClock(const Clock *c)
{
    g_clock.store(c);
}

} // namespace qv
