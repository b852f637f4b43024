#include "platform/core/Threads.h"

#include "platform/core/ExceptionBoundary.h"
#include "platform/core/HandOff.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace qv {

namespace {

std::atomic<bool> g_quitting{false};

// One main-thread call a worker is waiting for.
struct PendingCall {
    enum class State { Pending, Running, Done, Aborted };
    std::mutex mutex;
    std::condition_variable cv;
    State state = State::Pending;
    std::exception_ptr error;
    std::function<void()> fn;
};

// Calls still waiting, so that quitting can release their workers.
std::mutex g_pendingMutex;
std::set<std::shared_ptr<PendingCall>> g_pending;

void abortPending()
{
    std::set<std::shared_ptr<PendingCall>> calls;
    {
        std::lock_guard lk(g_pendingMutex);
        calls.swap(g_pending);
    }
    for (const auto &c : calls) {
        std::lock_guard lk(c->mutex);
        if (c->state == PendingCall::State::Pending) {
            c->state = PendingCall::State::Aborted;
            c->cv.notify_all();
        }
        // A call already running on the main thread finishes normally.
    }
}

void runPending(const std::shared_ptr<PendingCall> &c)
{
    {
        // A call no longer registered has been aborted.
        std::lock_guard lk(g_pendingMutex);
        if (!g_pending.count(c))
            return;
    }
    {
        std::lock_guard lk(c->mutex);
        if (c->state != PendingCall::State::Pending)
            return;
        if (g_quitting.load()) {
            c->state = PendingCall::State::Aborted;
            c->cv.notify_all();
            return;
        }
        c->state = PendingCall::State::Running;
    }
    std::exception_ptr err;
    try {
        c->fn();
    } catch (...) {
        err = std::current_exception();
    }
    std::lock_guard lk(c->mutex);
    // Handed over whole: the worker that takes it is the last to hold it.
    c->error = std::move(err);
    c->state = PendingCall::State::Done;
    c->cv.notify_all();
}

} // namespace

void setQuitting(bool quitting)
{
    g_quitting.store(quitting);
    if (quitting)
        abortPending();
}

bool isQuitting()
{
    return g_quitting.load();
}

bool isMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void synchronize(const std::function<void()> &fn)
{
    if (g_quitting.load())
        throw Aborted();
    if (isMainThread()) {
        fn();
        return;
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        throw Aborted();

    auto call = std::make_shared<PendingCall>();
    call->fn = fn;
    bool quitting;
    {
        std::lock_guard lk(g_pendingMutex);
        g_pending.insert(call);
        // Quitting may have been set between the first test and the insert.
        quitting = g_quitting.load();
        if (!quitting)
            queueCall(app, [call] { runPending(call); });
    }
    if (quitting)
        abortPending();

    std::unique_lock lk(call->mutex);
    call->cv.wait(
        lk, [&] { return call->state == PendingCall::State::Done || call->state == PendingCall::State::Aborted; });
    const bool aborted = call->state == PendingCall::State::Aborted;
    const std::exception_ptr err = std::exchange(call->error, nullptr);
    lk.unlock();
    {
        std::lock_guard plk(g_pendingMutex);
        g_pending.erase(call);
    }
    if (aborted)
        throw Aborted();
    if (err)
        std::rethrow_exception(err);
}

void queueOnMainThread(std::function<void()> fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || g_quitting.load())
        return;
    queueCall(app, [f = std::move(fn)] {
        if (!g_quitting.load())
            f();
    });
}

namespace {
// Worker threads whose objects still exist (they go with deleteLater).
std::mutex g_workersMutex;
std::set<QThread *> g_workers;
} // namespace

void startWorker(std::function<void()> fn, bool lowestPriority)
{
    QThread *t = QThread::create([f = std::move(fn)] {
        runGuarded(f);
        // The run ends under the lock waitForWorkers takes after each wait, so
        // thread checkers see it end before what follows the wait.
        std::lock_guard lk(g_workersMutex);
    });
    // The thread object is freed by the main thread's loop after the run,
    // whichever thread started it.
    if (QCoreApplication *app = QCoreApplication::instance())
        t->moveToThread(app->thread());
    {
        std::lock_guard lk(g_workersMutex);
        g_workers.insert(t);
    }
    // Called where the thread object goes (the main thread), whichever
    // thread made the connection.
    QObject::connect(t, &QObject::destroyed, handOver([t] {
                         std::lock_guard lk(g_workersMutex);
                         g_workers.erase(t);
                     }));
    QObject::connect(t, &QThread::finished, t, &QObject::deleteLater);
    t->start(lowestPriority ? QThread::LowestPriority : QThread::InheritPriority);
}

bool waitForWorkers(int timeoutMs)
{
    const QDeadlineTimer deadline =
        timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(qint64(timeoutMs));
    // Thread objects are freed only by the main thread's loop, which does not
    // run while this waits, so the pointers stay good.
    std::set<QThread *> waited;
    for (;;) {
        std::vector<QThread *> pending;
        {
            std::lock_guard lk(g_workersMutex);
            for (QThread *t : g_workers) {
                if (!waited.count(t))
                    pending.push_back(t);
            }
        }
        if (pending.empty())
            return true;
        for (QThread *t : pending) {
            if (!t->wait(deadline))
                return false;
            waited.insert(t);
        }
    }
}

void parallelFor(long long count, int maxThreads, const std::function<void(long long, long long)> &fn)
{
    if (count <= 0)
        return;
    // Below this a thread costs more than it saves.
    constexpr long long kMinPiece = 2048;
    const long long hardware = std::max(1u, std::thread::hardware_concurrency());
    const long long pieces =
        std::clamp<long long>(std::min<long long>(count / kMinPiece, hardware), 1, std::max(1, maxThreads));
    parallelPieces(int(pieces), [&](int i) { fn(count * i / pieces, count * (i + 1) / pieces); });
}

void parallelPieces(int pieces, const std::function<void(int piece)> &fn)
{
    if (pieces <= 1) {
        if (pieces == 1)
            fn(0);
        return;
    }
    std::vector<std::exception_ptr> errors(static_cast<size_t>(pieces));
    auto piece = [&](int i) {
        try {
            fn(i);
        } catch (...) {
            errors[size_t(i)] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(size_t(pieces - 1));
    try {
        for (int i = 1; i < pieces; ++i)
            threads.emplace_back(piece, i);
    } catch (...) {
        // No thread for the rest: run them here.
        for (int i = 1 + int(threads.size()); i < pieces; ++i)
            piece(i);
    }
    piece(0);
    for (std::thread &t : threads)
        t.join();
    for (const std::exception_ptr &e : errors) {
        if (e)
            std::rethrow_exception(e);
    }
}

// ---- ManualResetEvent ----

void ManualResetEvent::set()
{
    std::lock_guard lk(mutex_);
    set_ = true;
    cv_.notify_all();
}

void ManualResetEvent::reset()
{
    std::lock_guard lk(mutex_);
    set_ = false;
}

bool ManualResetEvent::isSet() const
{
    std::lock_guard lk(mutex_);
    return set_;
}

bool ManualResetEvent::wait(int timeoutMs)
{
    std::unique_lock lk(mutex_);
    if (timeoutMs < 0) {
        cv_.wait(lk, [&] { return set_; });
        return true;
    }
    return cv_.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] { return set_; });
}

// ---- Semaphore ----

Semaphore::Semaphore(int initialCount, int maximumCount)
    : count_(std::clamp(initialCount, 0, std::max(maximumCount, 1))), max_(std::max(maximumCount, 1))
{}

bool Semaphore::acquire(int timeoutMs)
{
    std::unique_lock lk(mutex_);
    auto ready = [&] { return count_ > 0; };
    if (timeoutMs < 0)
        cv_.wait(lk, ready);
    else if (!cv_.wait_for(lk, std::chrono::milliseconds(timeoutMs), ready))
        return false;
    --count_;
    return true;
}

bool Semaphore::release(int n)
{
    std::lock_guard lk(mutex_);
    if (n < 1 || count_ > max_ - n)
        return false;
    count_ += n;
    if (n == 1)
        cv_.notify_one();
    else
        cv_.notify_all();
    return true;
}

int Semaphore::available() const
{
    std::lock_guard lk(mutex_);
    return count_;
}

} // namespace qv
