#pragma once
#include <functional>

namespace qvtest {

// Serves the main thread's queue until cond holds or ms have passed; returns
// whether cond held. The default deadline only keeps a broken build from
// hanging the run.
bool pumpUntil(const std::function<bool()> &cond, int ms = 120000);

} // namespace qvtest
