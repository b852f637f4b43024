#pragma once
// The system's requests to end the program (SIGTERM at a log-out or from a
// service manager, SIGINT, SIGHUP) turned into a call on the main thread's
// event loop, so the program can end as it does when the user ends it. The
// handler only notes the signal and wakes the loop through a pipe; a second
// signal once the first was noted ends the process at once, as does any of
// them once the listener is gone.

#include <functional>

namespace qv {

// Installs the handlers and calls end once, on the main thread from its
// event loop, at the first of these signals. Needs the application object;
// the listener goes with it. A second call replaces the first.
void InstallEndSignals(std::function<void()> end);

} // namespace qv
