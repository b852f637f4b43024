#pragma once
// Small services of the main window's module that other windows and the book
// engine call: the clock that never goes back, the message pump, the build
// stamp, and the exception texts of the start-up log.

#include <QDateTime>
#include <QString>

#include <exception>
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

// Lets the platform process pending messages; anything thrown meanwhile is swallowed.
void ProcMsgs();

// The program's build stamp, shown by the book engine.
QString GetBuildDateTime();

// "mm/dd/yyyy hh:nn:ss" of the start-up log entries.
QString StartupTimeText(const QDateTime &t);
// The message of an exception and, when it carries a nested one with a
// message, the inner message.
struct ExceptionTexts
{
    QString message;
    QString inner;
};
ExceptionTexts DescribeException(const std::exception_ptr &e);
// A log text: head + message, then CR LF "Inner Exception: " inner when there is one.
QString WithInner(const QString &head, const ExceptionTexts &texts);

} // namespace qv
