#pragma once
// Work handed from one thread to another through Qt (a queued or blocking
// queued call, a connection Qt lets go of on another thread) crosses locks
// inside Qt that a thread-checker build (-DQV_SANITIZE_THREAD=ON) cannot see:
// what the sender did before would look unordered with what the receiver does
// after. These helpers say so where the hand-off is made; outside that build
// they are nothing. (The end of a QThread is not seen either: join a
// std::thread, or end the run under a lock the waiter takes after.)

#include <QMetaObject>
#include <QObject>

#include <concepts>
#include <type_traits>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define QV_THREAD_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QV_THREAD_CHECKER 1
#endif
#endif

#ifdef QV_THREAD_CHECKER
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#endif

namespace qv {

// What this thread did so far happens before whatever follows a later
// handOffAcquire(key) on any thread. key is any address both sides know.
inline void handOffRelease([[maybe_unused]] const void *key)
{
#ifdef QV_THREAD_CHECKER
    __tsan_release(const_cast<void *>(key));
#endif
}

inline void handOffAcquire([[maybe_unused]] const void *key)
{
#ifdef QV_THREAD_CHECKER
    __tsan_acquire(const_cast<void *>(key));
#endif
}

// A callable made on one thread and called, or only destroyed, on another
// (a queued call's slot object, a connection's). Qt builds its slot object
// around it in our code, then posts it from inside Qt: the hand-off is marked
// once the callable stands in its final place, and taken up before it is
// read there.
template <typename F>
class HandedOver
{
public:
    explicit HandedOver(F f) : f_(std::move(f)) { handOffRelease(this); }
    HandedOver(HandedOver &&other) : f_(std::move(other.f_)) { handOffRelease(this); }
    HandedOver(const HandedOver &other) : f_(other.f_) { handOffRelease(this); }
    HandedOver &operator=(const HandedOver &) = delete;
    ~HandedOver() { handOffAcquire(this); }

    template <typename... Args>
    requires std::invocable<F &, Args...>
    decltype(auto) operator()(Args &&...args)
    {
        handOffAcquire(this);
        // Whichever thread frees it comes after the call.
        const struct Released {
            const void *key;
            ~Released() { handOffRelease(key); }
        } released{this};
        return f_(std::forward<Args>(args)...);
    }

private:
    F f_;
};

template <typename F>
HandedOver<std::decay_t<F>> handOver(F &&f)
{
    return HandedOver<std::decay_t<F>>(std::forward<F>(f));
}

// Queues fn for context's thread; dropped when context is gone by then.
template <typename F>
void queueCall(QObject *context, F &&fn)
{
    QMetaObject::invokeMethod(context, handOver(std::forward<F>(fn)), Qt::QueuedConnection);
}

// Runs fn on context's thread (not the caller's) and waits for it; what fn
// did is seen by the caller afterwards.
template <typename F>
void callAndWait(QObject *context, F &&fn)
{
    char done = 0;
    auto call = handOver([&fn, &done] {
        fn();
        handOffRelease(&done);
    });
    QMetaObject::invokeMethod(context, std::move(call), Qt::BlockingQueuedConnection);
    handOffAcquire(&done);
}

} // namespace qv
