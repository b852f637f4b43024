#pragma once
// Only against a hang: a web call that nothing the test does ends is ended a
// minute on, as quitting ends every call, and says so. The test then fails on
// fired(); it never waits on the clock otherwise.
#include "platform/core/Threads.h"

#include <QObject>
#include <QTimer>

namespace qvtest {

class CallHangGuard
{
public:
    explicit CallHangGuard(int ms = 60000)
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            fired_ = true;
            qv::setQuitting();
        });
        timer_.start(ms);
    }
    ~CallHangGuard()
    {
        if (fired_)
            qv::setQuitting(false);
    }
    CallHangGuard(const CallHangGuard &) = delete;
    CallHangGuard &operator=(const CallHangGuard &) = delete;
    bool fired() const { return fired_; }

private:
    QTimer timer_;
    bool fired_ = false;
};

} // namespace qvtest
