#pragma once
// The texts of the start-up routine's error-log entries.

#include <QDateTime>
#include <QString>

#include <exception>

namespace qv {

// "mm/dd/yyyy hh:nn:ss" of the start-up log entries.
QString StartupTimeText(const QDateTime &t);
// The message of an exception and, when it carries a nested one with a
// message, the inner message.
struct ExceptionTexts {
    QString message;
    QString inner;
};
ExceptionTexts DescribeException(const std::exception_ptr &e);
// A log text: head + message, then CR LF "Inner Exception: " inner when there is one.
QString WithInner(const QString &head, const ExceptionTexts &texts);

} // namespace qv
