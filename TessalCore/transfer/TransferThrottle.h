#pragma once

#include <QtGlobal>

#include <atomic>
#include <memory>

// A bytes-per-second cap for a transfer that may be changed while the
// transfer reads it (from any thread). A cap of 0 or less means no limit.
class TransferThrottle
{
public:
    explicit TransferThrottle(qint64 bytesPerSecond);

    // The throttle bound to this thread by a TransferScope, or null.
    static std::shared_ptr<TransferThrottle> current();

    qint64 bytesPerSecond() const { return m_bytesPerSecond.load(std::memory_order_relaxed); }
    void setBytesPerSecond(qint64 bytesPerSecond)
    {
        m_bytesPerSecond.store(bytesPerSecond, std::memory_order_relaxed);
    }

private:
    std::atomic<qint64> m_bytesPerSecond;
};
