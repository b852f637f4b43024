/*
 * Closes tabs one at a time, each after a delay. enqueue records a due time per tab, and a
 * single-shot timer drives poll. poll asks the host to collect the first due tab into a
 * ClosingJob, then runs its steps 1 to kSteps, with a pause after each step. shutdown stops
 * further work. release also ends the current job and collects every remaining tab without running
 * its steps.
 */
#include "viewer/panels/TabClosingQueue.h"

#include "platform/core/Clock.h"
#include "viewer/main/ViewerClock.h"

#include <QTimer>

#include <utility>

namespace qv {

ClosingJob::~ClosingJob() = default;

TabClosingQueue::TabClosingQueue(Host host, QObject *parent)
    : QObject(parent), host_(std::move(host)), timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] { poll(); });
}

TabClosingQueue::~TabClosingQueue()
{
    release();
}

bool TabClosingQueue::enqueue(QObject *tab, int delayMs)
{
    // Null tabs and tabs already queued or being closed are refused, so a tab never appears twice.
    if (!tab || isPending(tab))
        return false;
    // After shutdown, tabs are stored once in leftToEnd_ so that release can still collect them.
    if (shutDown_) {
        if (!leftToEnd_.contains(tab))
            leftToEnd_.append(tab);
        return false;
    }
    // A negative delay means the default, e.g. -1 with closeDelay_ 500 makes the tab due 500 ms
    // from now.
    const int delay = delayMs < 0 ? closeDelay_ : delayMs;
    entries_.append({GetNow().addMSecs(delay), QPointer<QObject>(tab)});
    // While a job exists, poll's loop reaches the queue by itself once the job ends.
    if (!job_)
        schedule(delay);
    return true;
}

bool TabClosingQueue::isQueued(const QObject *tab) const
{
    for (const Entry &e : entries_)
        if (e.tab == tab)
            return true;
    return false;
}

bool TabClosingQueue::isPending(const QObject *tab) const
{
    // The raw pointer still matches the job's tab after its QPointer has cleared on destruction.
    return tab && ((job_ && jobTabRaw_ == tab) || isQueued(tab));
}

void TabClosingQueue::setDelays(int closeDelayMs, int stepPauseMs)
{
    closeDelay_ = qMax(0, closeDelayMs);
    stepPause_ = qMax(0, stepPauseMs);
}

// Every entry gets the same time, so queue order still decides which tab goes first.
void TabClosingQueue::makeAllDue()
{
    const QDateTime now = GetNow();
    for (Entry &e : entries_)
        e.when = now;
}

void TabClosingQueue::shutdown()
{
    shutDown_ = true;
    timer_->stop();
}

void TabClosingQueue::release()
{
    shutdown();
    if (polling_)
        return; // asked from inside a step: that job is still running
    finishJob();
    QList<QPointer<QObject>> left;
    // Both lists are emptied before any callback runs, so a second release finds nothing left.
    for (const Entry &e : std::exchange(entries_, {}))
        left.append(e.tab);
    left.append(std::exchange(leftToEnd_, {}));
    for (const QPointer<QObject> &tab : std::as_const(left)) {
        if (tab.isNull() || !host_.collect)
            continue;
        try {
            host_.collect(tab); // collected and dropped unrun
        } catch (...) {
            // nothing collected, nothing to free
        }
    }
}

void TabClosingQueue::schedule(qint64 ms)
{
    if (shutDown_)
        return;
    // A negative wait, such as a past due time, becomes 0. Waits are capped at one day.
    const int wait = int(qBound<qint64>(0, ms, qint64(24) * 3600 * 1000));
    // A running timer is only ever brought forward, never pushed later.
    if (!timer_->isActive() || timer_->remainingTime() > wait)
        timer_->start(wait);
}

void TabClosingQueue::finishJob()
{
    job_.reset();
    jobTab_.clear();
    jobTabRaw_ = nullptr;
    nextStep_ = 0;
}

void TabClosingQueue::poll()
{
    if (shutDown_ || polling_)
        return;
    polling_ = true;
    // Resets polling_ on every return, so a poll reached from inside step or collect returns at
    // once.
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{polling_};

    for (;;) {
        if (shutDown_)
            return;
        if (pauseUntil_.isValid()) {
            const QDateTime now = currentClock().now();
            if (now < pauseUntil_) {
                schedule(now.msecsTo(pauseUntil_));
                return;
            }
            pauseUntil_ = QDateTime();
        }
        if (job_) {
            const int n = nextStep_;
            if (n == 1) {
                // unlist first, so a failure later never repeats this tab
                for (qsizetype i = 0; i < entries_.size(); ++i)
                    if (entries_.at(i).tab == jobTab_ || entries_.at(i).tab.isNull()) {
                        entries_.removeAt(i);
                        break;
                    }
            }
            bool failed = false;
            try {
                job_->step(n);
            } catch (...) {
                failed = true;
            }
            // every step, the last included, is followed by the pause
            pauseUntil_ = currentClock().now().addMSecs(stepPause_);
            // A throwing step ends the job. Its entry was already removed, so the tab is not
            // retried.
            if (failed || n >= kSteps)
                finishJob();
            else
                nextStep_ = n + 1;
            continue;
        }

        if (entries_.isEmpty())
            return;
        const Entry first = entries_.first();
        if (first.tab.isNull()) {
            entries_.removeFirst();
            continue;
        }
        const QDateTime now = GetNow();
        if (now < first.when) {
            schedule(now.msecsTo(first.when));
            return;
        }
        // The tab is checked for being busy before collect, so a busy tab keeps its place at the
        // front.
        if (host_.busy && host_.busy(first.tab)) {
            // a run still writes into it; look again after a pause
            schedule(qMax(stepPause_, 10));
            return;
        }
        std::unique_ptr<ClosingJob> job;
        try {
            job = host_.collect ? host_.collect(first.tab) : nullptr;
        } catch (...) {
            job.reset();
        }
        // A null job or a throwing collect drops the entry and moves on to the next tab.
        if (!job) {
            entries_.removeFirst();
            continue;
        }
        job_ = std::move(job);
        jobTab_ = first.tab;
        jobTabRaw_ = first.tab.data();
        nextStep_ = 1;
    }
}

} // namespace qv
