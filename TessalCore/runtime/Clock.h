#pragma once

#include <QDateTime>
#include <QMutex>

#include <chrono>

// Where code with time-outs and time stamps reads the time, so tests can
// move it by hand instead of sleeping.
class Clock
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;

    // Monotonic time for intervals and time-outs.
    virtual TimePoint now() const = 0;
    // Calendar time in UTC for time stamps.
    virtual QDateTime wallNow() const = 0;

    // The real clocks, shared by the whole process; thread-safe.
    static Clock& system();
};

// A clock that moves only when told to; thread-safe.
class ManualClock : public Clock
{
public:
    explicit ManualClock(QDateTime wallStart = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC));

    TimePoint now() const override;
    QDateTime wallNow() const override;

    // Moves both the monotonic and the calendar time forward.
    void advance(std::chrono::milliseconds by);

private:
    mutable QMutex m_mutex;
    TimePoint m_now;
    QDateTime m_wallNow;
};
