#pragma once
// The process's last step, once the program's own end is done (windows
// closed, the application object gone, files written and closed).

namespace qv {

// Flushes the C and C++ standard streams and ends the process with rc
// without running exit handlers or static destructors: a library's teardown
// there (Qt Multimedia's sound server connection) can run beside that
// library's own thread and crash the end. A leak-checker build checks for
// leaks first; a thread-checker build returns rc, for an ordinary end and
// its checks.
int EndProcess(int rc);

} // namespace qv
