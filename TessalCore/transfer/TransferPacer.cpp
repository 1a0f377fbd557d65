#include "TessalCore/transfer/TransferPacer.h"

#include "TessalCore/transfer/TransferCancellationToken.h"

#include <algorithm>
#include <thread>

namespace {

constexpr double kLongestWaitSeconds = 1'000'000;

void waitInRealTime(std::chrono::nanoseconds delay, TransferCancellationToken* token)
{
    // Waiting on the token lets a cancel end a long wait under a low cap.
    if (token)
        token->waitForCancellation(delay);
    else
        std::this_thread::sleep_for(delay);
}

}  // namespace

TransferPacer::TransferPacer(const Clock& clock, Wait wait)
    : m_clock(clock)
    , m_wait(wait ? std::move(wait) : Wait(waitInRealTime))
    , m_windowStart(clock.now())
{
}

double TransferPacer::delay(qint64 totalBytes, qint64 cap, TransferCancellationToken* token)
{
    std::lock_guard lock(m_mutex);
    const Clock::TimePoint now = m_clock.now();
    const qint64 resumes = token ? token->resumeCount() : 0;
    if (cap != m_windowCap || (m_seenResumes && *m_seenResumes != resumes)) {
        m_windowCap = cap;
        m_windowStart = now;
        // The chunk counted since the previous call was sent in the new window.
        m_windowBaseBytes = m_lastTotal;
    }
    m_seenResumes = resumes;
    m_lastTotal = totalBytes;
    if (cap < 1)
        return 0;
    const double needed = double(totalBytes - m_windowBaseBytes) / double(cap);
    const double spent = std::chrono::duration<double>(now - m_windowStart).count();
    return std::max(needed - spent, 0.0);
}

void TransferPacer::pace(qint64 totalBytes, qint64 cap, TransferCancellationToken* token)
{
    const double seconds = delay(totalBytes, cap, token);
    if (seconds <= 0)
        return;
    // Capped so the conversion cannot overflow under an absurdly low cap.
    const double nanoseconds = std::min(seconds, kLongestWaitSeconds) * 1'000'000'000.0;
    m_wait(std::chrono::nanoseconds(qint64(nanoseconds)), token);
}
