#include "platform/core/HandOff.h"

#include "tests/support/lib/EventPump.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

using namespace qv;

// Each case hands plain (not atomic) data from one thread to another through
// Qt alone; in a thread-checker build a hand-off it could not see fails the
// case with a race report.

TEST(HandOff, AQueuedCallSeesWhatItsSenderMadeBefore)
{
    QObject context; // main thread
    QThread *ranOn = nullptr;
    long long sum = 0;
    bool ran = false;
    std::thread worker([&] {
        std::vector<int> made(1000);
        std::iota(made.begin(), made.end(), 1);
        queueCall(&context, [&ranOn, &sum, &ran, made = std::move(made)] {
            ranOn = QThread::currentThread();
            sum = std::accumulate(made.begin(), made.end(), 0LL);
            ran = true;
        });
    });
    // Not joined first: the join would order everything by itself.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return ran; }));
    worker.join();
    EXPECT_EQ(ranOn, QThread::currentThread());
    EXPECT_EQ(sum, 500500);
}

TEST(HandOff, ACallDroppedWithItsContextIsFreedWhereItWasDropped)
{
    auto context = std::make_unique<QObject>();
    QObject *target = context.get();
    // Relaxed: it only says the call is queued, and orders nothing.
    std::atomic<bool> queued{false};
    bool ran = false;
    std::thread worker([&ran, &queued, target] {
        auto made = std::make_shared<std::vector<int>>(1000, 7);
        queueCall(target, [&ran, made] { ran = !made->empty(); });
        queued.store(true, std::memory_order_relaxed);
    });
    while (!queued.load(std::memory_order_relaxed))
        QThread::yieldCurrentThread();
    // Its queued call goes with it, and with the call what it captured.
    context.reset();
    QCoreApplication::processEvents();
    worker.join();
    EXPECT_FALSE(ran);
}

TEST(HandOff, CallAndWaitRunsOnTheOtherThreadAndHandsBothWays)
{
    QThread thread;
    QObject context;
    context.moveToThread(&thread);
    thread.start();
    std::vector<int> in(1000, 3);
    std::vector<int> out;
    QThread *ranOn = nullptr;
    callAndWait(&context, [&] {
        ranOn = QThread::currentThread();
        out.assign(in.begin(), in.end());
        out.push_back(4);
    });
    EXPECT_EQ(ranOn, &thread);
    EXPECT_EQ(std::accumulate(out.begin(), out.end(), 0), 3004);
    callAndWait(&context, [&context] { context.moveToThread(nullptr); });
    thread.quit();
    thread.wait();
}
