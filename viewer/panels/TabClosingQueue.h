#pragma once
// The queue of closed tabs. A tab is never destroyed inside the event that
// closes it: it waits here until it is due (1250 ms after the close) and is
// then taken apart in eight steps, each on the main thread, 50 ms apart. The
// queue holds each tab once, leaves a tab alone while a run still writes into
// it, and destroys nothing once shut-down has begun; what the tabs still
// waiting then hold outside their widgets is freed at the end.

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QTimer;

namespace qv {

// The destruction of one tab, collected when it falls due. A job dropped
// before its steps have all run (the end came first, or a step failed) frees
// in its destructor what it holds that the tab's widgets do not take with
// them (the book); the widgets are left to their window.
class ClosingJob
{
public:
    virtual ~ClosingJob();
    // Steps 1 to 8: unlist, book, tree data, tree view, rich view, browser,
    // panel, tab. A step that throws abandons the tab.
    virtual void step(int n) = 0;
};

class TabClosingQueue : public QObject
{
    Q_OBJECT
public:
    static constexpr int kCloseDelayMs = 1250;
    static constexpr int kStepPauseMs = 50;
    static constexpr int kSteps = 8;

    struct Host {
        // Collects what the tab holds; may throw (the tab is then dropped).
        std::function<std::unique_ptr<ClosingJob>(QObject *tab)> collect;
        // True while a load or search still writes into the tab.
        std::function<bool(QObject *tab)> busy;
    };

    explicit TabClosingQueue(Host host, QObject *parent = nullptr);
    ~TabClosingQueue() override;

    // Queues tab to be destroyed `delayMs` from now (-1: the close delay).
    // Dropped (false) when the tab is queued or being destroyed already, is
    // gone, or shut-down has begun; a tab closed after shut-down is kept
    // only so that release() frees what it holds.
    bool enqueue(QObject *tab, int delayMs = -1);
    bool isQueued(const QObject *tab) const;
    // Queued or being destroyed.
    bool isPending(const QObject *tab) const;
    int count() const { return int(entries_.size()); }
    QDateTime dueTime(int i) const { return entries_.at(i).when; }

    void setDelays(int closeDelayMs, int stepPauseMs);
    int closeDelay() const { return closeDelay_; }

    // Every queued tab becomes due now (shut-down).
    void makeAllDue();
    // From now on nothing is destroyed.
    void shutdown();
    bool isShutDown() const { return shutDown_; }
    // The end (the window goes, its tabs still whole): shuts down, then drops
    // the job under way and a job collected for each tab still waiting (those
    // closed after shut-down included), so what they hold is freed. The
    // destructor does it too, for tabs that still exist then.
    void release();

    // Runs whatever is due now: the next step of the tab being destroyed,
    // or the start of the first queued tab once it is due. The queue's timer
    // calls it; tests may call it directly.
    void poll();

private:
    struct Entry {
        QDateTime when;
        QPointer<QObject> tab;
    };
    void schedule(qint64 ms);
    void finishJob();

    Host host_;
    QList<Entry> entries_;
    QList<QPointer<QObject>> leftToEnd_; // closed after shut-down
    std::unique_ptr<ClosingJob> job_;
    QPointer<QObject> jobTab_;
    const QObject *jobTabRaw_ = nullptr;
    int nextStep_ = 0;
    QDateTime pauseUntil_; // nothing runs before this
    int closeDelay_ = kCloseDelayMs;
    int stepPause_ = kStepPauseMs;
    bool shutDown_ = false;
    bool polling_ = false;
    QTimer *timer_;
};

} // namespace qv
