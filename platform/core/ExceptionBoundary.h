#pragma once
// Nothing thrown may cross Qt's event loop: event delivery and the slots that
// may raise run through runGuarded, which reports what it catches.

#include <QString>

#include <functional>
#include <utility>

namespace qv {

using ExceptionHandler = std::function<void(const QString &message)>;

// The handler that receives caught exceptions (the start-up routine logs
// them). Without one, they are written to the Qt warning log.
void setExceptionHandler(ExceptionHandler handler);

// Reports a caught exception's message through the handler.
void reportException(const QString &message);

// Runs fn; any exception is caught and reported. True when fn returned
// normally.
bool runGuarded(const std::function<void()> &fn);

// Wraps a callable for use as a slot so that it never throws into Qt.
template <class F>
auto guarded(F fn)
{
    return [fn = std::move(fn)](auto &&...args) {
        runGuarded([&] { fn(std::forward<decltype(args)>(args)...); });
    };
}

} // namespace qv
