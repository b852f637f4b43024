#pragma once
#include <QObject>

#include <atomic>

namespace qvtest {

// Counts the calls other threads hand to the main thread (synchronize,
// queueOnMainThread: each arrives as one queued call on the application
// object) while it exists. Only calls that wait in the queue are counted; a
// main-thread call made on the main thread runs at once and costs no hop.
class MainThreadCalls : public QObject
{
public:
    MainThreadCalls();
    ~MainThreadCalls() override;
    int count() const { return count_.load(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::atomic<int> count_{0};
};

} // namespace qvtest
