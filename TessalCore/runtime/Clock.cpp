/*
 * Supplies a clock that reads the system's steady and UTC clocks, and one moved by hand whose two
 * times share a mutex.
 */
#include "TessalCore/runtime/Clock.h"

namespace {

class SystemClock : public Clock
{
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    QDateTime wallNow() const override { return QDateTime::currentDateTimeUtc(); }
};

}  // namespace

Clock& Clock::system()
{
    static SystemClock clock;
    return clock;
}

ManualClock::ManualClock(QDateTime wallStart)
    : m_now()
    , m_wallNow(wallStart.toUTC())
{
}

Clock::TimePoint ManualClock::now() const
{
    QMutexLocker lock(&m_mutex);
    return m_now;
}

QDateTime ManualClock::wallNow() const
{
    QMutexLocker lock(&m_mutex);
    return m_wallNow;
}

// Both times move by the same amount under one lock, so no reader can catch either half changed.
void ManualClock::advance(std::chrono::milliseconds by)
{
    QMutexLocker lock(&m_mutex);
    m_now += by;
    m_wallNow = m_wallNow.addMSecs(by.count());
}
