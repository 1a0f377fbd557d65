#include "Quillmast/ui/retro/BlendWorkers.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

// Beyond four threads a frame's blend waits on memory, not on arithmetic.
constexpr int kMostThreads = 4;
// Longer than a part takes.
constexpr qint64 kLongestSpinNs = 200'000;

class Workers : public QThreadPool
{
public:
    Workers() { setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 0, kMostThreads - 1)); }
};

QThreadPool& workers()
{
    static Workers pool;
    return pool;
}

// One call's parts. A worker may wake after the call returned; it then
// finds every part taken and touches nothing but this, which it co-owns.
class Round
{
public:
    Round(int count, const std::function<void(int index)>& part)
        : m_count(count)
        , m_part(&part)
    {
    }

    // Takes parts until none is left.
    void work()
    {
        for (int index = m_next++; index < m_count; index = m_next++) {
            (*m_part)(index);
            if (++m_finished == m_count)
                m_done.release();
        }
    }

    // The parts still running when the caller runs out were taken by
    // workers already awake and end soon: waiting for them in a loop for a
    // while spares the caller a wake-up of its own, which can take longer.
    void waitUntilDone()
    {
        QElapsedTimer waited;
        waited.start();
        while (m_finished.load() < m_count) {
            if (waited.nsecsElapsed() > kLongestSpinNs) {
                m_done.acquire();
                return;
            }
        }
    }

private:
    const int m_count;
    const std::function<void(int index)>* const m_part;
    std::atomic<int> m_next = 0;
    std::atomic<int> m_finished = 0;
    QSemaphore m_done;
};

}  // namespace

namespace BlendWorkers {

int threads()
{
    return workers().maxThreadCount() + 1;
}

void run(int count, const std::function<void(int index)>& part)
{
    if (count <= 0)
        return;
    const auto round = std::make_shared<Round>(count, part);
    for (int helper = std::min(count, threads()) - 1; helper > 0; --helper)
        workers().start([round] { round->work(); });
    round->work();
    round->waitUntilDone();
}

}  // namespace BlendWorkers
