#pragma once

#include "TessalCore/runtime/Clock.h"

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

class TransferCancellationToken;

// Turns a byte-rate cap and a stream's running byte count into the wait
// before its next chunk. One pacer per copied stream, never shared between
// streams. The pacing window restarts when the cap changes and after every
// resume of the token, so time spent paused never counts as time already
// spent sending.
class TransferPacer
{
public:
    // How pace() waits out a delay: by default in real time, returning early
    // when the token (if any) is cancelled. Tests pass one that moves a
    // ManualClock instead of sleeping.
    using Wait = std::function<void(std::chrono::nanoseconds delay, TransferCancellationToken* token)>;

    explicit TransferPacer(const Clock& clock = Clock::system(), Wait wait = {});

    // Seconds to wait before sending more, given the bytes of this stream
    // sent so far and the cap in bytes per second (0 or less: no wait).
    // A null token counts as one that was never resumed.
    double delay(qint64 totalBytes, qint64 cap, TransferCancellationToken* token);
    // Computes delay() and waits that long when it is positive.
    void pace(qint64 totalBytes, qint64 cap, TransferCancellationToken* token);

private:
    const Clock& m_clock;
    Wait m_wait;
    std::mutex m_mutex;
    Clock::TimePoint m_windowStart;
    qint64 m_windowBaseBytes = 0;
    qint64 m_windowCap = 0;
    qint64 m_lastTotal = 0;
    std::optional<qint64> m_seenResumes;
};
