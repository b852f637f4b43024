#include "viewer/panels/TabClosingQueue.h"

#include "platform/core/Clock.h"
#include "viewer/main/ViewerClock.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

#include <memory>

using namespace qv;

namespace {

// A closing job that records its steps and frees the tab at step 8.
class RecordingJob : public ClosingJob
{
public:
    RecordingJob(QObject *tab, QStringList &log, int throwAt) : tab_(tab), log_(log), throwAt_(throwAt) {}
    void step(int n) override
    {
        log_.append(tab_->objectName() + QLatin1Char(':') + QString::number(n));
        if (n == throwAt_)
            throw std::runtime_error("step failed");
        if (n == 8)
            delete tab_;
    }

private:
    QObject *tab_;
    QStringList &log_;
    int throwAt_;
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
            return std::make_unique<RecordingJob>(tab, log, throwAt.value(tab->objectName(), 0));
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
    QStringList log;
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
    std::unique_ptr<QObject> c(tab("c")); // refused, so still ours
    EXPECT_FALSE(queue->enqueue(c.get()));
    delete a;
    delete b;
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
