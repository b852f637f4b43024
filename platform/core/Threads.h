#pragma once
// Thread helpers: main-thread calls, events, counting semaphores and the
// process-wide quitting flag that keeps workers from blocking shut-down.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace qv {

// Raised when a run is cut short: a closed panel, or a main-thread call
// refused because the program is quitting.
class Aborted : public std::runtime_error
{
public:
    Aborted() : std::runtime_error("Aborted") {}
};

// Process-wide quitting flag. Once set, main-thread calls are refused and
// every worker still waiting for one is released with Aborted.
void setQuitting(bool quitting = true);
bool isQuitting();

// True on the thread that owns the application object (or, before one
// exists, never).
bool isMainThread();

// Runs fn on the main thread and waits for it. On the main thread fn runs at
// once. An exception thrown by fn is raised again in the caller. Throws
// Aborted when the program is quitting, when it starts quitting while the
// call waits, or when there is no application object to run it.
void synchronize(const std::function<void()> &fn);

// Queues fn for the main thread's event loop and returns at once; dropped
// when the program is quitting by the time it would run.
void queueOnMainThread(std::function<void()> fn);

// Runs fn on a new worker thread that goes away by itself when fn returns
// (an anonymous thread). Whatever fn throws is caught and reported through
// the exception boundary. lowestPriority: for background scans.
void startWorker(std::function<void()> fn, bool lowestPriority = false);

// Waits up to timeoutMs (kWaitForever: no limit) until every thread started
// by startWorker has ended; true when none is left running. Called before the
// application object goes away: a thread still ending then posts into event
// queues being torn down.
bool waitForWorkers(int timeoutMs);

// Runs fn(begin, end) over consecutive pieces of [0, count) on up to
// maxThreads threads (the caller's among them) and returns when all are
// done; small counts stay on the caller's thread. The first exception a piece
// throws is raised again here once every piece has ended. fn must only read
// what it shares and write its own piece's results.
void parallelFor(long long count, int maxThreads, const std::function<void(long long begin, long long end)> &fn);
// Runs fn(0) .. fn(pieces - 1), each on a thread of its own (piece 0 on the
// caller's), for work whose pieces the caller has laid out itself; the same
// rules as parallelFor.
void parallelPieces(int pieces, const std::function<void(int piece)> &fn);

inline constexpr int kWaitForever = -1;

// A flag set on the main thread and polled by workers without a main-thread
// call. A worker keeps the flag through share(), so it may go on reading it
// after the flag's owner is gone.
class SharedFlag
{
public:
    SharedFlag() : flag_(std::make_shared<std::atomic_bool>(false)) {}
    SharedFlag(const SharedFlag &) = delete;
    SharedFlag &operator=(const SharedFlag &) = delete;

    SharedFlag &operator=(bool on)
    {
        flag_->store(on);
        return *this;
    }
    explicit operator bool() const { return flag_->load(); }
    std::shared_ptr<const std::atomic_bool> share() const { return flag_; }

private:
    std::shared_ptr<std::atomic_bool> flag_;
};

// An event that stays signalled until reset (all waiters are released).
class ManualResetEvent
{
public:
    explicit ManualResetEvent(bool initiallySet = false) : set_(initiallySet) {}
    ManualResetEvent(const ManualResetEvent &) = delete;
    ManualResetEvent &operator=(const ManualResetEvent &) = delete;

    void set();
    void reset();
    bool isSet() const;
    // Waits until signalled or timeoutMs passed (kWaitForever: no limit,
    // 0: test only). True when signalled.
    bool wait(int timeoutMs = kWaitForever);

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool set_;
};

// A counting semaphore with a maximum count.
class Semaphore
{
public:
    Semaphore(int initialCount, int maximumCount);
    Semaphore(const Semaphore &) = delete;
    Semaphore &operator=(const Semaphore &) = delete;

    // Takes one count, waiting up to timeoutMs (0: test without waiting,
    // kWaitForever: no limit). True when a count was taken.
    bool acquire(int timeoutMs = kWaitForever);
    // Gives n counts back. Refused (false, count unchanged) when the count
    // would pass the maximum or n < 1.
    bool release(int n = 1);
    int available() const;
    int maximum() const { return max_; }

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    int count_;
    const int max_;
};

} // namespace qv
