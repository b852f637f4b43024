/*
 * Counts the queued method calls (QEvent::MetaCall) delivered to the application object while an
 * instance lives, by filtering the application's events.
 */
#include "tests/support/lib/MainThreadCalls.h"

#include <QCoreApplication>
#include <QEvent>

namespace qvtest {

MainThreadCalls::MainThreadCalls()
{
    QCoreApplication::instance()->installEventFilter(this);
}

MainThreadCalls::~MainThreadCalls()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool MainThreadCalls::eventFilter(QObject *watched, QEvent *event)
{
    // Only calls aimed at the application object count; every event still goes on to its receiver.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::MetaCall)
        ++count_;
    return QObject::eventFilter(watched, event);
}

} // namespace qvtest
