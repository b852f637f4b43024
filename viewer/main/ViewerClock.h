#pragma once
// The main window's clock, which never goes back.

#include <QDateTime>

#include <mutex>

namespace qv {

// The clock lock: guards GetNow; the book engine also holds it while it
// builds its book-name tables once per run.
std::recursive_mutex &ViewerLock();

// The current time (from the installable platform clock), never earlier
// than an earlier result. Any thread.
QDateTime GetNow();
// Sets the last returned time to the current time (the main window's creation).
void ResetNow();

} // namespace qv
