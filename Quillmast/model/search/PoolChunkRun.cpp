/*
 * Splits a range into chunks that threads claim from one atomic counter; a second count, guarded
 * by the mutex, tells the caller when the claimed ranges are done. The job is shared, so a helper
 * that starts after run has returned still finds its counter alive.
 */
#include "Quillmast/model/search/PoolChunkRun.h"

#include "TessalCore/runtime/IoPool.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

struct Job
{
    std::size_t count;
    std::size_t chunk;
    std::size_t chunks;
    const std::function<void(std::size_t, std::size_t)>* work;
    std::atomic<std::size_t> next = 0;
    std::size_t finished = 0;
    std::mutex mutex;
    std::condition_variable allFinished;

    // Takes chunks until none is left.
    void take()
    {
        std::size_t done = 0;
        for (std::size_t at = next++; at < chunks; at = next++) {
            const std::size_t first = at * chunk;
            (*work)(first, std::min(count, first + chunk));
            ++done;
        }
        if (done == 0)
            return;
        std::lock_guard lock(mutex);
        finished += done;
        if (finished == chunks)
            allFinished.notify_all();
    }
};

}  // namespace

namespace PoolChunkRun {

void run(std::size_t count, std::size_t chunk, const std::function<void(std::size_t, std::size_t)>& work)
{
    if (count == 0)
        return;
    auto job = std::make_shared<Job>();
    job->count = count;
    job->chunk = std::max<std::size_t>(chunk, 1);
    // Rounds up: 10 items in chunks of 4 give (10 + 3) / 4 = 3 chunks, the last covering [8, 10).
    job->chunks = (count + job->chunk - 1) / job->chunk;
    // Points at the caller's function, which a late helper never touches, since the first index it
    // draws is already past the last chunk.
    job->work = &work;
    const std::size_t helpers
        = std::min(job->chunks, std::size_t(std::max(1, QThread::idealThreadCount()))) - 1;
    // Before work queued for later, such as a walk's read-ahead: the caller waits on these.
    for (std::size_t i = 0; i < helpers; ++i)
        ioPool()->start([job] { job->take(); }, 1);
    job->take();
    std::unique_lock lock(job->mutex);
    job->allFinished.wait(lock, [&] { return job->finished == job->chunks; });
}

}  // namespace PoolChunkRun
