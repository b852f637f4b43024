#pragma once
// Nothing thrown may cross Qt's event loop: event delivery and the slots that
// may raise run through runGuarded, which reports what it catches.

#include <QString>

#include <cstddef>
#include <functional>
#include <tuple>
#include <type_traits>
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

namespace detail {
template <class F, class Tuple, std::size_t... I>
constexpr bool invocableWithFirst(std::index_sequence<I...>)
{
    return std::is_invocable_v<F &, std::tuple_element_t<I, Tuple>...>;
}

// Calls fn with as many leading arguments as it takes (a slot may take
// fewer than the signal gives).
template <std::size_t N, class F, class Tuple>
void callWithFirst(F &fn, Tuple &args)
{
    if constexpr (invocableWithFirst<F, Tuple>(std::make_index_sequence<N>{})) {
        [&]<std::size_t... I>(std::index_sequence<I...>)
        {
            fn(std::get<I>(args)...);
        }
        (std::make_index_sequence<N>{});
    } else {
        static_assert(N > 0, "the slot does not take these arguments");
        if constexpr (N > 0)
            callWithFirst<N - 1>(fn, args);
    }
}
} // namespace detail

// Wraps a callable for use as a slot so that it never throws into Qt.
template <class F>
auto guarded(F fn)
{
    return [fn = std::move(fn)](auto &&...args) mutable {
        auto tuple = std::forward_as_tuple(args...);
        runGuarded([&] { detail::callWithFirst<sizeof...(args)>(fn, tuple); });
    };
}

} // namespace qv
