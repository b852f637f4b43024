#pragma once
// The main window closed the way the window system closes it while a job of
// the whole program runs, and what the close came to. The close is asked in
// a state the caller chooses (a job held at a gate, a server still
// trickling, a step of the job's own progress), never after a time: the
// close tests check what it did, the close benchmark times it.
#include "app/ProgramStages.h"
#include "tests/support/lib/WindowSystemClose.h"
#include "viewer/main/QuorvRV.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

namespace qvtest {

// The source of a two-chapter book the close cases open (Genesis 1 and 2,
// with "love" to search for).
inline QString smallBookSource(const QString &name, const QString &abbrev)
{
    return QStringLiteral("@name %1\n@abbrev %2\n@tiers Books; Chapters\n"
                          "= Genesis | abbr=Gen\n"
                          "== Genesis 1 | abbr=1\n"
                          "[1] <p>In the beginning God created the heaven and the earth.\n"
                          "[2] <p>And the love of God was upon the waters.\n"
                          "== Genesis 2 | abbr=2\n"
                          "[1] <p>Thus the heavens and the earth were finished, with joy and love.\n"
                          "[2] <p>A lovely garden, and a river to water it.\n")
        .arg(name, abbrev);
}

class ProgramClose : public QObject
{
public:
    // Started once the program's loop runs; it may block, as a click does
    // whose handler waits.
    std::function<void()> job;
    // Asked before every event the main thread handles once the job has
    // started (in the job's own loops too); the close is asked as soon as it
    // holds. Left empty where the job's gate asks the close (askClose).
    std::function<bool()> ready;
    // The close delivered there and then, so no other event of the program
    // comes between the state and the close; else it is queued.
    bool atOnce = false;
    // At the hang guard, on the main thread: lets go of what holds the job
    // (a server, a gate), so that a run the close did not end still ends.
    std::function<void()> letGo;
    // The same from the guard's own thread, for a main thread that waits in
    // a join: it may only touch what is safe from any thread.
    std::function<void()> letGoFromGuard;
    // What the program left at its loop's end, before the program is ended
    // (its windows still there).
    std::function<void()> atLoopEnd;
    // Against a hang only: far longer than any close takes.
    int hangGuardMs = 30000;

    // The job reached its state and the close was asked.
    bool asked() const { return asked_; }
    // The hang guard had to end the run: the close did not.
    bool hung() const { return hung_.load(); }
    // The program ended with every worker gone.
    bool ended() const { return ended_; }
    // From the close asked until the program had ended; -1 without a close.
    qint64 closeMs() const { return closeMs_; }

    void askClose(bool now = false)
    {
        if (asked_)
            return;
        asked_ = true;
        sinceClose_.start();
        if (now)
            closeAsWindowSystemNow(qv::Viewer);
        else
            closeAsWindowSystem(qv::Viewer);
    }

    // Runs the program's loop with the job, then ends the program as main does.
    void run()
    {
        Watchdog watchdog(*this);
        QCoreApplication::instance()->installEventFilter(this);
        // Events to ask ready() on while the job runs elsewhere.
        QTimer tick;
        tick.start(2);
        QTimer::singleShot(0, qv::Viewer, [this] {
            started_ = true;
            if (job)
                job();
        });
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, this, [this] {
            hung_ = true;
            if (letGo)
                letGo();
            QCoreApplication::exit(-2);
        });
        guard.start(hangGuardMs);
        qv::RunProgramLoop({});
        guard.stop();
        tick.stop();
        QCoreApplication::instance()->removeEventFilter(this);
        if (atLoopEnd)
            atLoopEnd();
        ended_ = qv::EndProgram(hangGuardMs);
        closeMs_ = asked_ ? sinceClose_.elapsed() : -1;
    }

protected:
    bool eventFilter(QObject *receiver, QEvent *) override
    {
        if (started_ && !asked_ && ready && ready()) {
            // A close asked here runs before this event reaches its receiver,
            // and may free it (the reading warm-up's view): then the event
            // goes nowhere, as the window system's close would have come first.
            const QPointer<QObject> alive(receiver);
            askClose(atOnce);
            if (!alive)
                return true;
        }
        return false;
    }

private:
    // A main thread that never comes back (a join that waits forever, where
    // no timer runs) is let go at the hang guard, and the run fails; one that
    // still does not come back stops the test program instead of hanging it.
    class Watchdog
    {
    public:
        explicit Watchdog(ProgramClose &close)
            : thread_([this, &close] {
                  std::unique_lock lock(m_);
                  const auto guard = std::chrono::milliseconds(close.hangGuardMs);
                  if (ended_.wait_for(lock, guard, [this] { return done_; }))
                      return;
                  close.hung_ = true;
                  if (close.letGoFromGuard)
                      close.letGoFromGuard();
                  if (!ended_.wait_for(lock, 3 * guard, [this] { return done_; })) {
                      std::fprintf(stderr, "The program did not end after its close\n");
                      std::abort();
                  }
              })
        {}
        ~Watchdog()
        {
            {
                std::lock_guard lock(m_);
                done_ = true;
            }
            ended_.notify_all();
            thread_.join();
        }

    private:
        std::mutex m_;
        std::condition_variable ended_;
        bool done_ = false;
        std::thread thread_;
    };

    bool started_ = false;
    bool asked_ = false;
    std::atomic<bool> hung_{false};
    bool ended_ = false;
    qint64 closeMs_ = -1;
    QElapsedTimer sinceClose_;
};

} // namespace qvtest
