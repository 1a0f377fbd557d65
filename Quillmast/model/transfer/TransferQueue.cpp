/*
 * Hands out transfer slots by ticket. A caller that cannot start at once queues a number and polls
 * until that number is at the front and a slot is free; release() only lowers the count, and the
 * next poll notices it.
 */
#include "Quillmast/model/transfer/TransferQueue.h"

#include "Quillmast/model/transfer/TransferSettings.h"
#include "TessalCore/platform/UserDefaults.h"

#include <algorithm>

TransferQueue::TransferQueue(UserDefaults& defaults, Pause pause)
    : m_defaults(defaults)
    , m_pause(pauseOrTimer(std::move(pause)))
{
}

TransferQueue& TransferQueue::shared()
{
    static TransferQueue queue(UserDefaults::standard());
    return queue;
}

QCoro::Task<bool> TransferQueue::acquire(std::function<bool()> isCancelled, std::function<void()> onQueued)
{
    // Testing for waiters as well as a slot keeps a newcomer from overtaking them.
    if (m_waiting.empty() && slotFree()) {
        ++m_running;
        co_return true;
    }
    const quint64 ticket = m_nextTicket++;
    m_waiting.push_back(ticket);
    onQueued();
    if (isCancelled()) {
        // A ticket left behind would reach the front and block everyone after it.
        forget(ticket);
        co_return false;
    }
    for (;;) {
        if (m_waiting.front() == ticket && slotFree()) {
            ++m_running;
            forget(ticket);
            co_return true;
        }
        auto pausing = m_pause(pollInterval);
        co_await pausing;
        if (isCancelled()) {
            forget(ticket);
            co_return false;
        }
    }
}

void TransferQueue::release()
{
    // Never below zero, which would let extra batches in.
    m_running = std::max(0, m_running - 1);
}

bool TransferQueue::slotFree() const
{
    const int limit = TransferSettings(m_defaults).maxSimultaneousTransfers();
    return limit == 0 || m_running < limit;
}

void TransferQueue::forget(quint64 ticket)
{
    m_waiting.erase(std::remove(m_waiting.begin(), m_waiting.end(), ticket), m_waiting.end());
}
