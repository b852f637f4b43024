/*
 * Routes caught exceptions to one replaceable handler, falling back to the Qt warning log.
 */
#include "platform/core/ExceptionBoundary.h"

#include <QDebug>

#include <exception>
#include <mutex>

namespace qv {

namespace {
std::mutex g_handlerMutex;
ExceptionHandler g_handler;
} // namespace

void setExceptionHandler(ExceptionHandler handler)
{
    std::lock_guard lk(g_handlerMutex);
    g_handler = std::move(handler);
}

void reportException(const QString &message)
{
    ExceptionHandler h;
    {
        std::lock_guard lk(g_handlerMutex);
        // The handler is copied under the lock and called outside it, so it may itself set a
        // handler or report without deadlocking.
        h = g_handler;
    }
    if (!h) {
        qWarning().noquote() << "Unhandled exception:" << message;
        return;
    }
    try {
        h(message);
    } catch (...) {
        // A failing handler must not bring the exception back into Qt.
        qWarning().noquote() << "Unhandled exception (handler failed):" << message;
    }
}

bool runGuarded(const std::function<void()> &fn)
{
    try {
        fn();
        return true;
    } catch (const std::exception &e) {
        reportException(QString::fromUtf8(e.what()));
    } catch (...) {
        reportException(QStringLiteral("Unknown exception"));
    }
    return false;
}

} // namespace qv
