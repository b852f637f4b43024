#include "viewer/panels/TabClosingQueue.h"

#include "platform/core/Clock.h"
#include "viewer/main/ViewerClock.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

#include <memory>

using namespace qv;

namespace {

// A closing job that records its steps and frees the tab at step 8. One
// dropped before its last step notes how far it got ("a:1"; "a:0" for none),
// where the window's job frees what the tab held.
class RecordingJob : public ClosingJob
{
public:
    RecordingJob(QObject *tab, QStringList &log, QStringList &dropped, int throwAt)
        : tab_(tab), name_(tab->objectName()), log_(log), dropped_(dropped), throwAt_(throwAt)
    {}
    ~RecordingJob() override
    {
        if (done_ < 8)
            dropped_.append(name_ + QLatin1Char(':') + QString::number(done_));
    }
    void step(int n) override
    {
        log_.append(name_ + QLatin1Char(':') + QString::number(n));
        if (n == throwAt_)
            throw std::runtime_error("step failed");
        done_ = n;
        if (n == 8)
            delete tab_;
    }

private:
    QObject *tab_;
    QString name_;
    QStringList &log_;
    QStringList &dropped_;
    int throwAt_;
    int done_ = 0;
};

class ClosingQueueTest : public ::testing::Test
{
protected:
    ClosingQueueTest() : clock(QDateTime(QDate(2026, 5, 1), QTime(9, 0, 0)))
    {
        setCurrentClock(&clock);
        ResetNow();
        TabClosingQueue::Host host;
        host.collect = [this](QObject *tab) -> std::unique_ptr<ClosingJob> {
            if (tab->objectName() == QLatin1String("broken"))
                throw std::runtime_error("cannot collect");
            return std::make_unique<RecordingJob>(tab, log, dropped, throwAt.value(tab->objectName(), 0));
        };
        host.busy = [this](QObject *tab) { return busy.contains(tab); };
        queue = std::make_unique<TabClosingQueue>(host);
    }
    ~ClosingQueueTest() override
    {
        queue.reset();
        setCurrentClock(nullptr);
    }
    QObject *tab(const char *name)
    {
        auto *o = new QObject;
        o->setObjectName(QString::fromLatin1(name));
        return o;
    }
    // Moves the clock and lets the queue run what is due.
    void at(qint64 msFromStart)
    {
        clock.set(QDateTime(QDate(2026, 5, 1), QTime(9, 0, 0)).addMSecs(msFromStart));
        queue->poll();
    }

    FakeClock clock;
    QStringList log, dropped;
    QSet<QObject *> busy;
    QMap<QString, int> throwAt;
    std::unique_ptr<TabClosingQueue> queue;
};

TEST_F(ClosingQueueTest, DestroysInEightStepsAfterTheDelay)
{
    QPointer<QObject> a = tab("a");
    ASSERT_TRUE(queue->enqueue(a));
    at(1249);
    EXPECT_TRUE(log.isEmpty());
    at(1250);
    EXPECT_EQ(log, QStringList{"a:1"});
    EXPECT_EQ(queue->count(), 0); // unlisted by the first step
    EXPECT_TRUE(queue->isPending(a));
    at(1299);
    EXPECT_EQ(log.size(), 1); // each step waits 50 ms after the one before
    for (int s = 2; s <= 8; ++s)
        at(1250 + 50 * (s - 1));
    EXPECT_EQ(log, (QStringList{"a:1", "a:2", "a:3", "a:4", "a:5", "a:6", "a:7", "a:8"}));
    EXPECT_TRUE(a.isNull());
    EXPECT_FALSE(queue->isPending(a));
}

TEST_F(ClosingQueueTest, TabsGoInOrderEachAfterItsOwnDelay)
{
    QObject *a = tab("a");
    QObject *b = tab("b");
    queue->enqueue(a);
    at(300);
    queue->enqueue(b); // due at 1550
    at(1250);
    for (int s = 2; s <= 8; ++s)
        at(1250 + 50 * (s - 1));
    ASSERT_EQ(log.size(), 8);
    at(1549);
    EXPECT_EQ(log.size(), 8);
    at(1600); // a's last step; b, due meanwhile, waits for the pause after it
    EXPECT_EQ(log.last(), QStringLiteral("a:8"));
    at(1650);
    EXPECT_EQ(log.last(), QStringLiteral("b:1"));
    for (int s = 2; s <= 8; ++s)
        at(1650 + 50 * (s - 1));
    EXPECT_EQ(log.last(), QStringLiteral("b:8"));
}

TEST_F(ClosingQueueTest, EachTabOnce)
{
    QPointer<QObject> a = tab("a");
    EXPECT_TRUE(queue->enqueue(a));
    EXPECT_FALSE(queue->enqueue(a)); // a search that noticed the close queues again
    EXPECT_EQ(queue->count(), 1);
    at(1250);
    EXPECT_FALSE(queue->enqueue(a)); // being destroyed
    for (int s = 2; s <= 8; ++s)
        at(1250 + 50 * (s - 1));
    EXPECT_EQ(log.size(), 8);
    EXPECT_FALSE(queue->enqueue(a)); // gone
    EXPECT_FALSE(queue->enqueue(nullptr));
}

TEST_F(ClosingQueueTest, BusyTabWaitsUntilTheRunEnds)
{
    QObject *a = tab("a");
    busy.insert(a);
    queue->enqueue(a);
    at(5000);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(queue->count(), 1);
    busy.clear();
    at(5010);
    EXPECT_EQ(log, QStringList{"a:1"});
    for (int s = 2; s <= 8; ++s)
        at(5010 + 50 * (s - 1));
}

TEST_F(ClosingQueueTest, NothingAfterShutDown)
{
    QPointer<QObject> a = tab("a");
    QPointer<QObject> b = tab("b");
    queue->enqueue(a);
    queue->enqueue(b);
    queue->makeAllDue();
    EXPECT_LE(queue->dueTime(1), GetNow());
    queue->shutdown();
    at(10000);
    EXPECT_TRUE(log.isEmpty());
    std::unique_ptr<QObject> c(tab("c")); // refused: never destroyed
    EXPECT_FALSE(queue->enqueue(c.get()));
    at(20000);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(a && b);
    delete a;
    delete b;
}

// At the end every tab still waiting, and the one being taken apart, gives
// up what it holds (its job is dropped unrun), tabs closed after the close
// included, each once; the tabs themselves are left to their window.
TEST_F(ClosingQueueTest, TheEndDropsEveryWaitingJob)
{
    std::unique_ptr<QObject> a(tab("a")), b(tab("b")), c(tab("c"));
    QPointer<QObject> gone = tab("gone");
    queue->enqueue(a.get());
    queue->enqueue(b.get());
    queue->enqueue(gone);
    at(1250);
    ASSERT_EQ(log, QStringList{"a:1"});
    queue->makeAllDue();
    queue->shutdown();                     // the window closes
    EXPECT_FALSE(queue->enqueue(c.get())); // a load that ends after it queues its tab
    EXPECT_FALSE(queue->enqueue(c.get()));
    delete gone.data();
    EXPECT_TRUE(dropped.isEmpty());
    queue->release(); // the window goes
    EXPECT_EQ(dropped, (QStringList{"a:1", "b:0", "c:0"}));
    EXPECT_EQ(log, QStringList{"a:1"});
    EXPECT_EQ(queue->count(), 0);
    EXPECT_FALSE(queue->isPending(a.get()));
    queue.reset();
    EXPECT_EQ(dropped.size(), 3); // each once
}

// A queue that goes without being told drops its jobs the same way.
TEST_F(ClosingQueueTest, TheQueueGoingDropsItsJobs)
{
    std::unique_ptr<QObject> a(tab("a")), b(tab("b"));
    queue->enqueue(a.get());
    queue->enqueue(b.get());
    at(1250);
    at(1300);
    queue.reset();
    EXPECT_EQ(dropped, (QStringList{"a:2", "b:0"}));
}

TEST_F(ClosingQueueTest, ShutDownBetweenStepsStopsTheRest)
{
    QPointer<QObject> a = tab("a");
    queue->enqueue(a);
    at(1250);
    at(1300);
    queue->shutdown();
    at(5000);
    EXPECT_EQ(log, (QStringList{"a:1", "a:2"}));
    delete a;
}

TEST_F(ClosingQueueTest, FailuresAbandonOnlyThatTab)
{
    QObject *broken = tab("broken"); // collecting fails: dropped, not retried
    QObject *b = tab("b");
    throwAt.insert("b", 3); // a step fails: the rest of b is abandoned
    QObject *c = tab("c");
    queue->enqueue(broken);
    queue->enqueue(b);
    queue->enqueue(c);
    at(1250);
    EXPECT_EQ(log, QStringList{"b:1"});
    at(1300);
    at(1350);
    EXPECT_EQ(log, (QStringList{"b:1", "b:2", "b:3"}));
    at(1400);
    EXPECT_EQ(log.last(), QStringLiteral("c:1"));
    for (int s = 2; s <= 8; ++s)
        at(1400 + 50 * (s - 1));
    EXPECT_EQ(log.last(), QStringLiteral("c:8"));
    EXPECT_EQ(queue->count(), 0);
    EXPECT_EQ(dropped, QStringList{"b:2"}); // what b held is freed all the same
    delete broken;
    delete b;
}

TEST_F(ClosingQueueTest, ATabDeletedElsewhereIsSkipped)
{
    QObject *a = tab("a");
    QObject *b = tab("b");
    queue->enqueue(a);
    queue->enqueue(b);
    delete a;
    at(1250);
    EXPECT_EQ(log, QStringList{"b:1"});
    for (int s = 2; s <= 8; ++s)
        at(1250 + 50 * (s - 1));
}

TEST_F(ClosingQueueTest, SettableDelays)
{
    queue->setDelays(0, 0);
    QPointer<QObject> a = tab("a");
    queue->enqueue(a);
    queue->poll();
    EXPECT_EQ(log.size(), 8);
    EXPECT_TRUE(a.isNull());
}

} // namespace
