/*
 * Lets the I/O pool and the pane's thread compete to make one folder watch. State is shared by the
 * handle and the pool's job, and claim() decides under its mutex who acts: the pool, which hands
 * the watch over through the condition variable, the taker, which makes it on the spot, or nobody
 * after a drop. Reports pass through a gate that take() opens.
 */
#include "Quillmast/model/pane/PreparedFolderWatch.h"

#include "TessalCore/runtime/IoPool.h"

#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace {

// Passes reports on once opened: before, the pane has not asked for them.
struct ReportGate
{
    explicit ReportGate(FolderChangeWatcher::OnChange onChange)
        : onChange(std::move(onChange))
    {
    }

    const FolderChangeWatcher::OnChange onChange;
    std::atomic<bool> isOpen{false};
};

}  // namespace

struct PreparedFolderWatch::State
{
    enum class Maker { none, pool, taker, nobody };

    State(const QString& path, FolderChangeWatcher::OnChange onChange, InotifyWatcher& watcher)
        : path(path)
        , gate(std::make_shared<ReportGate>(std::move(onChange)))
        , watcher(watcher)
    {
    }

    std::unique_ptr<FolderChangeWatcher> makeWatch() const
    {
        return FolderChangeWatcher::create(
            path,
            [gate = gate] {
                // Reports that come before the gate opens are dropped, not kept for later. The
                // acquire pairs with the release in take().
                if (gate->isOpen.load(std::memory_order_acquire))
                    gate->onChange();
            },
            watcher);
    }

    // Whoever claims the making first makes the watch.
    bool claim(Maker maker)
    {
        std::lock_guard lock(mutex);
        if (claimedBy != Maker::none)
            return false;
        claimedBy = maker;
        return true;
    }

    const QString path;
    // Shared apart from State because the watch's callback holds it: the callback still needs it
    // after take(), and holding State instead would tie a stored watch to its own owner.
    const std::shared_ptr<ReportGate> gate;
    InotifyWatcher& watcher;
    std::mutex mutex;
    std::condition_variable made;
    Maker claimedBy = Maker::none;
    bool isMade = false;
    std::unique_ptr<FolderChangeWatcher> watch;
};

PreparedFolderWatch::PreparedFolderWatch(const QString& path, FolderChangeWatcher::OnChange onChange,
                                         InotifyWatcher& watcher)
    : m_state(std::make_shared<State>(path, std::move(onChange), watcher))
{
    // The pool's copy keeps an untaken watch until the pool is done with it.
    ioPool()->start([state = m_state] {
        if (!state->claim(State::Maker::pool))
            return;
        // Made without the lock, so a drop() on the pane's thread does not wait for it.
        std::unique_ptr<FolderChangeWatcher> watch = state->makeWatch();
        std::lock_guard lock(state->mutex);
        state->watch = std::move(watch);
        // A flag of its own, since watch is also null when making it failed; waiting for a
        // non-null watch could then last forever.
        state->isMade = true;
        state->made.notify_all();
    });
}

PreparedFolderWatch::~PreparedFolderWatch()
{
    drop();
}

PreparedFolderWatch& PreparedFolderWatch::operator=(PreparedFolderWatch&& other) noexcept
{
    if (this != &other) {
        drop();
        m_state = std::move(other.m_state);
    }
    return *this;
}

bool PreparedFolderWatch::isFor(const QString& path) const
{
    return m_state && m_state->path == path;
}

std::unique_ptr<FolderChangeWatcher> PreparedFolderWatch::take()
{
    if (!m_state)
        return nullptr;
    // Empties the handle first, so a second take() returns null and the destructor has nothing to
    // drop.
    const std::shared_ptr<State> state = std::exchange(m_state, nullptr);
    std::unique_ptr<FolderChangeWatcher> watch;
    if (state->claim(State::Maker::taker)) {
        watch = state->makeWatch();
    } else {
        std::unique_lock lock(state->mutex);
        // The claim can only have been lost to the pool here, so isMade will come. The predicate
        // also covers a job that finished before the wait began.
        state->made.wait(lock, [&state] { return state->isMade; });
        watch = std::move(state->watch);
    }
    state->gate->isOpen.store(true, std::memory_order_release);
    return watch;
}

// A watch the pool has not begun is not made at all.
void PreparedFolderWatch::drop()
{
    if (m_state)
        std::exchange(m_state, nullptr)->claim(State::Maker::nobody);
}
