#pragma once

#include "Quillmast/model/async/Pause.h"

#include <chrono>
#include <coroutine>
#include <memory>
#include <vector>

class ManualClock;

namespace test {

// Pauses that end only when the test says so. Ending a pause first moves
// the clock (when given) forward by the pause's duration, then resumes its
// waiter on the test's thread.
class ManualPauses
{
public:
    explicit ManualPauses(ManualClock* clock = nullptr);

    Pause pause();

    // Pauses begun and not yet ended, oldest first.
    std::vector<std::chrono::milliseconds> pending() const;
    int pendingCount() const;
    // Ends the oldest pending pause; false when none is pending.
    bool endOldest();
    // Ends pauses, oldest first, until none is pending (also those begun
    // meanwhile); answers how many ended.
    int endAll();

private:
    struct Gate
    {
        std::chrono::milliseconds duration;
        std::coroutine_handle<> waiter;
        bool open = false;
    };
    struct Awaiter
    {
        std::shared_ptr<Gate> gate;
        bool await_ready() const noexcept { return gate->open; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { gate->waiter = waiter; }
        void await_resume() const noexcept { }
    };

    QCoro::Task<> wait(std::chrono::milliseconds duration);

    ManualClock* m_clock;
    std::vector<std::shared_ptr<Gate>> m_pending;
};

}  // namespace test
