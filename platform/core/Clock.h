#pragma once
// The time source of the program, replaceable in tests.

#include <QDateTime>

#include <mutex>

namespace qv {

class Clock
{
public:
    virtual ~Clock() = default;
    // Local date and time.
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// A clock that only moves when told to; safe to use from several threads.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(QDateTime start) : now_(std::move(start)) {}
    QDateTime now() const override
    {
        std::lock_guard lk(mutex_);
        return now_;
    }
    void set(const QDateTime &t)
    {
        std::lock_guard lk(mutex_);
        now_ = t;
    }
    void advanceMs(qint64 ms)
    {
        std::lock_guard lk(mutex_);
        now_ = now_.addMSecs(ms);
    }

private:
    mutable std::mutex mutex_;
    QDateTime now_;
};

// The clock in use: the system clock unless one was installed. The caller
// keeps an installed clock alive until it installs nullptr again.
const Clock &currentClock();
void setCurrentClock(const Clock *c);

} // namespace qv
