/*
 * Formats start-up log times and reduces an exception_ptr to its message plus, for one level of
 * nesting, the inner message.
 */
#include "viewer/main/StartupLog.h"

#include <stdexcept>

namespace qv {

QString StartupTimeText(const QDateTime &t)
{
    // Zero-padded month/day/year with a 24-hour clock.
    return t.toString(QStringLiteral("MM/dd/yyyy HH:mm:ss"));
}

namespace {
QString messageOf(const std::exception_ptr &e, std::exception_ptr *nested)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::nested_exception &n) {
        if (nested)
            *nested = n.nested_ptr();
        if (auto *se = dynamic_cast<const std::exception *>(&n))
            return QString::fromUtf8(se->what());
        return QStringLiteral("Unknown exception");
    } catch (const std::exception &x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
}
} // namespace

ExceptionTexts DescribeException(const std::exception_ptr &e)
{
    ExceptionTexts t;
    if (!e)
        return t;
    std::exception_ptr nested;
    t.message = messageOf(e, &nested);
    // nested_ptr can be null; deeper levels are dropped because the inner call passes nullptr.
    if (nested)
        t.inner = messageOf(nested, nullptr);
    return t;
}

QString WithInner(const QString &head, const ExceptionTexts &texts)
{
    QString s = head + texts.message;
    // With head "X: ", message "a" and inner "b" the result is "X: a\r\nInner Exception: b".
    if (!texts.inner.isEmpty())
        s += QStringLiteral("\r\nInner Exception: ") + texts.inner;
    return s;
}

} // namespace qv
