/*
 * Tests the threading helpers. synchronize runs a call on the main thread, blocks the caller until
 * it ends, and passes its exception back; queueOnMainThread posts a call to run later. setQuitting
 * stops both: waiting and new synchronize calls fail with Aborted, and queued calls are dropped.
 * Also covered are ManualResetEvent, Semaphore, SharedFlag, startWorker with its exception
 * handler, parallelFor's split into contiguous pieces, and waitForWorkers. Tests that turn
 * quitting on turn it off through QuittingReset, so later tests start in a running state.
 */
#include "platform/core/Threads.h"

#include "platform/core/ExceptionBoundary.h"
#include "tests/support/lib/EventPump.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace qv;

namespace {

using qvtest::pumpUntil;

struct QuittingReset {
    // Clearing in the destructor resets quitting even when an ASSERT leaves the test early.
    ~QuittingReset() { setQuitting(false); }
};

} // namespace

TEST(Synchronize, WorkerCallRunsOnMainThreadAndWaitsForIt)
{
    QThread *mainThread = QThread::currentThread();
    std::atomic<bool> finished{false};
    QThread *ranOn = nullptr;
    int value = 0;
    bool sawValueAfterReturn = false;
    std::thread worker([&] {
        synchronize([&] {
            ranOn = QThread::currentThread();
            value = 42;
        });
        // The call has completed by the time synchronize returns.
        sawValueAfterReturn = value == 42;
        finished = true;
    });
    // The worker's call runs only while the main thread serves events, which pumpUntil does until
    // the flag is set.
    ASSERT_TRUE(pumpUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_EQ(ranOn, mainThread);
    EXPECT_TRUE(sawValueAfterReturn);
}

TEST(Synchronize, OnMainThreadRunsDirectlyWithoutTheQueue)
{
    bool ran = false;
    synchronize([&] { ran = true; });
    EXPECT_TRUE(ran); // no event processing happened in between
}

TEST(Synchronize, ExceptionOfTheCallReachesTheWorker)
{
    std::atomic<bool> finished{false};
    std::string caught;
    std::thread worker([&] {
        try {
            // The exception is thrown on the main thread and must come out of synchronize in the
            // worker.
            synchronize([] { throw std::runtime_error("step failed"); });
        } catch (const std::runtime_error &e) {
            caught = e.what();
        }
        finished = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_EQ(caught, "step failed");
}

TEST(Synchronize, RefusedWithAbortedWhileQuitting)
{
    QuittingReset reset;
    // With no argument, setQuitting turns quitting on.
    setQuitting();
    bool ran = false;
    // On the main thread as well as from a worker.
    EXPECT_THROW(synchronize([&] { ran = true; }), Aborted);
    std::atomic<int> outcome{0};
    std::thread worker([&] {
        try {
            synchronize([&] { ran = true; });
            outcome = 1;
        } catch (const Aborted &e) {
            // 2 means Aborted with the text "Aborted"; 3 means another text and 1 means the call
            // ran.
            outcome = std::string(e.what()) == "Aborted" ? 2 : 3;
        }
    });
    // No events are served before join, so the worker must be refused at once, not queued.
    worker.join(); // returns without the main thread serving anything
    EXPECT_EQ(outcome.load(), 2);
    // Serving events now shows that nothing was left queued to run later.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST(Synchronize, WaitingWorkerIsReleasedWhenQuittingStarts)
{
    QuittingReset reset;
    std::atomic<bool> entered{false};
    std::atomic<int> outcome{0};
    bool ran = false;
    std::thread worker([&] {
        entered = true;
        try {
            synchronize([&] { ran = true; });
            outcome = 1;
        } catch (const Aborted &) {
            outcome = 2;
        }
    });
    // The main thread does not serve its queue: shut-down must not wait for
    // the worker's call.
    while (!entered)
        QThread::yieldCurrentThread();
    // The sleep gives the worker time to enter its wait inside synchronize before quitting starts;
    // setQuitting must then wake it.
    QThread::msleep(20);
    setQuitting();
    worker.join();
    EXPECT_EQ(outcome.load(), 2);
    // The queued call is dropped, not run late.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST(QueueOnMainThread, RunsLaterOnMainThreadAndIsDroppedWhenQuitting)
{
    QuittingReset reset;
    int runs = 0;
    queueOnMainThread([&] { ++runs; });
    // The call is not run inline, even when queued from the main thread.
    EXPECT_EQ(runs, 0);
    ASSERT_TRUE(pumpUntil([&] { return runs == 1; }));

    queueOnMainThread([&] { ++runs; });
    // The second call is already queued; quitting drops it, so processEvents leaves runs at 1.
    setQuitting();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
}

TEST(ManualResetEvent, StaysSignalledForAllWaitersUntilReset)
{
    ManualResetEvent ev;
    // A zero timeout only tests the state without blocking.
    EXPECT_FALSE(ev.wait(0));
    std::atomic<int> released{0};
    std::thread a([&] {
        if (ev.wait())
            ++released;
    });
    std::thread b([&] {
        if (ev.wait())
            ++released;
    });
    // One set releases both waiters, and the event stays set afterwards.
    ev.set();
    a.join();
    b.join();
    EXPECT_EQ(released.load(), 2);
    EXPECT_TRUE(ev.wait(0)); // still signalled
    ev.reset();
    EXPECT_FALSE(ev.isSet());
    EXPECT_FALSE(ev.wait(0));
    EXPECT_TRUE(ManualResetEvent(true).wait(0));
}

TEST(Semaphore, TestWithoutWaitingCountsAndRespectsMaximum)
{
    Semaphore s(0, 5);
    EXPECT_FALSE(s.acquire(0));
    EXPECT_TRUE(s.release());
    EXPECT_TRUE(s.acquire(0));
    EXPECT_FALSE(s.acquire(0));

    // Giving the count back after a test that took it, as a closing tab does.
    EXPECT_TRUE(s.release(5));
    // The count is at the maximum of 5, so another release is refused and the count stays 5.
    EXPECT_FALSE(s.release()); // above the maximum: refused, count kept
    EXPECT_EQ(s.available(), 5);
    EXPECT_FALSE(s.release(0));
    EXPECT_FALSE(s.release(-1));
}

TEST(Semaphore, BlockedWaiterIsReleasedBySignal)
{
    Semaphore s(0, 5);
    std::atomic<bool> got{false};
    std::thread w([&] { got = s.acquire(); });
    // The count is 0, so after 20 ms the waiter must still be blocked.
    QThread::msleep(20);
    EXPECT_FALSE(got.load());
    s.release();
    w.join();
    EXPECT_TRUE(got.load());
    EXPECT_EQ(s.available(), 0);
}

// A worker polling a flag sees it set without asking the main thread, and
// may go on reading it once the flag's owner is gone.
TEST(SharedFlag, WorkerSeesItSetAndKeepsItPastItsOwner)
{
    auto owner = std::make_unique<SharedFlag>();
    // The worker holds its own shared pointer to the atomic, so it can still read it after owner
    // is reset.
    const std::shared_ptr<const std::atomic_bool> seen = owner->share();
    Semaphore started(0, 1);
    std::atomic<bool> sawSet{false};
    std::thread w([&] {
        started.release();
        while (!seen->load())
            std::this_thread::yield();
        sawSet = true;
    });
    ASSERT_TRUE(started.acquire(20000));
    EXPECT_FALSE(bool(*owner));
    *owner = true;
    EXPECT_TRUE(bool(*owner));
    w.join();
    EXPECT_TRUE(sawSet.load());
    owner.reset();
    EXPECT_TRUE(seen->load());
}

TEST(StartWorker, RunsOffTheMainThreadAndReportsWhatItThrows)
{
    std::mutex reportsMutex;
    QStringList reports;
    // The handler may run on the worker thread, so the list is guarded by a mutex.
    setExceptionHandler([&](const QString &m) {
        std::lock_guard lk(reportsMutex);
        reports.append(m);
    });
    ManualResetEvent done;
    std::atomic<bool> offMain{false};
    startWorker([&] {
        offMain = !isMainThread();
        // done is set before the throw, so it shows the worker ran, not that the report has
        // arrived.
        done.set();
        throw std::runtime_error("scan failed");
    });
    ASSERT_TRUE(done.wait(120000));
    // The report comes from the worker; give it the time to get there.
    ASSERT_TRUE(pumpUntil([&] {
        std::lock_guard lk(reportsMutex);
        return !reports.isEmpty();
    }));
    // Cleared so later reports do not go into this test's local list.
    setExceptionHandler(nullptr);
    EXPECT_TRUE(offMain.load());
    EXPECT_EQ(reports, QStringList{QStringLiteral("scan failed")});
}

TEST(ParallelFor, CoversEveryIndexOnceInContiguousPieces)
{
    struct Case {
        long long count;
        int maxThreads;
    } cases[] = {{0, 4}, {1, 4}, {2047, 4}, {4096, 4}, {10000, 1}, {10000, 3}, {100001, 4}, {100001, 64}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        // Atomic counters, since pieces run on several threads at once.
        std::vector<std::atomic<int>> hits(static_cast<size_t>(c.count));
        std::mutex m;
        std::vector<std::pair<long long, long long>> pieces;
        qv::parallelFor(c.count, c.maxThreads, [&](long long begin, long long end) {
            {
                std::lock_guard lk(m);
                pieces.emplace_back(begin, end);
            }
            for (long long i = begin; i < end; ++i)
                ++hits[size_t(i)];
        });
        for (long long i = 0; i < c.count; ++i)
            ASSERT_EQ(hits[size_t(i)].load(), 1) << i;
        // No more pieces than allowed threads; the max with 1 keeps the bound valid for a thread
        // count below 1.
        EXPECT_LE(qsizetype(pieces.size()), std::max(1, c.maxThreads));
        std::sort(pieces.begin(), pieces.end());
        long long next = 0;
        // Sorted by start, each piece must begin where the previous one ended and be non-empty, so
        // together they cover 0..count with no gap or overlap.
        for (const auto &[b, e] : pieces) {
            EXPECT_EQ(b, next);
            EXPECT_LT(b, e);
            next = e;
        }
        EXPECT_EQ(next, c.count);
    }
}

TEST(ParallelFor, RaisesAPiecesExceptionAfterEveryPieceEnded)
{
    std::atomic<long long> done{0};
    try {
        // The piece starting at 0 sleeps before it records its work, while the piece ending at
        // 100000 throws; done can be above 0 only if parallelFor waited for the slow piece before
        // rethrowing.
        qv::parallelFor(100000, 4, [&](long long begin, long long end) {
            if (begin == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                done += end - begin;
            }
            if (end == 100000)
                throw std::runtime_error("piece failed");
        });
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "piece failed");
    }
    // The slow first piece finished before the call returned.
    EXPECT_GT(done.load(), 0);
}

TEST(Workers, WaitForWorkersWaitsForEveryRunningOneOrGivesUp)
{
    ManualResetEvent release;
    std::atomic<bool> ended{false};
    startWorker([&] {
        release.wait();
        ended = true;
    });
    // The worker is still blocked on release, so the 50 ms wait gives up and returns false.
    EXPECT_FALSE(waitForWorkers(50)); // still blocked
    release.set();
    EXPECT_TRUE(waitForWorkers(120000));
    EXPECT_TRUE(ended.load());
    // With no worker left, even a zero wait succeeds.
    EXPECT_TRUE(waitForWorkers(0)); // nothing left running
}
