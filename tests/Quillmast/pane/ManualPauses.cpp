/*
 * Each pause is a coroutine suspended on a shared gate, queued in m_pending until endOldest opens
 * the gate and resumes the waiter inside that call.
 */
#include "tests/Quillmast/pane/ManualPauses.h"

#include "TessalCore/runtime/Clock.h"

namespace test {

ManualPauses::ManualPauses(ManualClock* clock)
    : m_clock(clock)
{
}

Pause ManualPauses::pause()
{
    return [this](std::chrono::milliseconds duration) { return wait(duration); };
}

QCoro::Task<> ManualPauses::wait(std::chrono::milliseconds duration)
{
    auto gate = std::make_shared<Gate>();
    gate->duration = duration;
    m_pending.push_back(gate);
    Awaiter awaiter{gate};
    co_await awaiter;
}

std::vector<std::chrono::milliseconds> ManualPauses::pending() const
{
    std::vector<std::chrono::milliseconds> durations;
    for (const auto& gate : m_pending)
        durations.push_back(gate->duration);
    return durations;
}

int ManualPauses::pendingCount() const
{
    return static_cast<int>(m_pending.size());
}

bool ManualPauses::endOldest()
{
    if (m_pending.empty())
        return false;
    // Held here and taken off the list before resuming, since the waiter may begin another pause
    // and so change m_pending.
    const std::shared_ptr<Gate> gate = m_pending.front();
    m_pending.erase(m_pending.begin());
    if (m_clock)
        m_clock->advance(gate->duration);
    // Opened first, so that a coroutine reaching the gate later does not suspend with nobody left
    // to resume it.
    gate->open = true;
    if (gate->waiter)
        gate->waiter.resume();
    return true;
}

int ManualPauses::endAll()
{
    int ended = 0;
    while (endOldest())
        ++ended;
    return ended;
}

}  // namespace test
