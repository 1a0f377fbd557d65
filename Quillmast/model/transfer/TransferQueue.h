#pragma once

#include "Quillmast/model/async/Pause.h"

#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>

class UserDefaults;

// Limits how many copy and move batches move data at once, and lets the
// batches that must wait take their turns strictly in the order they asked:
// a newcomer never overtakes a waiting batch, even when a slot is free.
// The limit is the transfer setting read anew at every test, so a change
// applies to the waiting batches at their next test; held slots are never
// taken back. Lives on the GUI thread; waiting polls every 200 ms.
class TransferQueue
{
public:
    static constexpr std::chrono::milliseconds pollInterval{200};

    explicit TransferQueue(UserDefaults& defaults, Pause pause = {});
    TransferQueue(const TransferQueue&) = delete;
    TransferQueue& operator=(const TransferQueue&) = delete;

    // The application's queue over the standard defaults.
    static TransferQueue& shared();

    // True once a slot is held: the caller then calls release() exactly
    // once when its batch ends. False when isCancelled answered true while
    // waiting; no slot is held then. onQueued runs once when the caller
    // has to wait. Neither function is kept after the result.
    QCoro::Task<bool> acquire(std::function<bool()> isCancelled, std::function<void()> onQueued);
    void release();

    int runningCount() const { return m_running; }
    int waitingCount() const { return int(m_waiting.size()); }

private:
    bool slotFree() const;
    void forget(quint64 ticket);

    UserDefaults& m_defaults;
    Pause m_pause;
    int m_running = 0;
    quint64 m_nextTicket = 0;
    std::deque<quint64> m_waiting;
};
