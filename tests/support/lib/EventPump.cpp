/*
 * Runs the calling thread's event loop in short slices, checking cond before each one, until cond
 * holds or the deadline passes.
 */
#include "tests/support/lib/EventPump.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace qvtest {

bool pumpUntil(const std::function<bool()> &cond, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!cond()) {
        if (deadline.hasExpired())
            return false;
        // Each pass serves at most 10 ms of events, so cond is rechecked often.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::yieldCurrentThread();
    }
    return true;
}

} // namespace qvtest
