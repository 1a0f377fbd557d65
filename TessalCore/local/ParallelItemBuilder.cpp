#include "TessalCore/local/ParallelItemBuilder.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/PlatformError.h"
#include "TessalCore/runtime/BulkWork.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace {

// Small enough that the first rows show at once, large enough that handing
// chunks over costs nothing next to 256 status calls.
constexpr size_t kChunkSize = 256;
// A few threads take most of the gain; more would crowd the other panes'
// listings out of the shared pool.
constexpr int kMaxHelpers = 3;

struct Outcome
{
    std::optional<FileItem> item;
    QString name;
    std::optional<PlatformError> error;
};

class Job
{
public:
    Job(std::shared_ptr<const FileDescriptor> folder, const QString& folderPath,
        std::vector<QByteArray> names, std::vector<size_t> order, ParallelItemBuilder::TextOf textOf,
        LocalItemFactory::Detail detail)
        : m_folder(std::move(folder))
        , m_folderPath(folderPath)
        , m_names(std::move(names))
        , m_order(std::move(order))
        , m_textOf(std::move(textOf))
        , m_detail(detail)
        , m_chunkCount((m_names.size() + kChunkSize - 1) / kChunkSize)
        , m_outcomes(m_chunkCount)
        , m_done(m_chunkCount, false)
    {
    }

    size_t chunkCount() const { return m_chunkCount; }
    const QByteArray& name(size_t chunk, size_t offset) const
    {
        return m_names[entry(chunk * kChunkSize + offset)];
    }
    void stop() { m_stopped.store(true, std::memory_order_relaxed); }

    // Builds the next chunk nobody has claimed yet; false when none is left.
    bool buildNextUnclaimed()
    {
        const size_t chunk = m_nextChunk.fetch_add(1);
        if (chunk >= m_chunkCount)
            return false;
        const size_t end = std::min(m_names.size(), (chunk + 1) * kChunkSize);
        std::vector<Outcome> built;
        built.reserve(end - chunk * kChunkSize);
        for (size_t i = chunk * kChunkSize; i < end && !m_stopped.load(std::memory_order_relaxed); ++i)
            built.push_back(build(i));
        {
            std::lock_guard lock(m_mutex);
            m_outcomes[chunk] = std::move(built);
            m_done[chunk] = true;
        }
        m_chunkDone.notify_all();
        return true;
    }

    // Hands the records of one chunk to the sink, in order; false when the
    // sink stopped the run.
    bool deliver(size_t chunk, const ParallelItemBuilder::Sink& sink)
    {
        std::vector<Outcome> outcomes = take(chunk);
        for (size_t offset = 0; offset < outcomes.size(); ++offset) {
            Outcome& outcome = outcomes[offset];
            if (sink.isCancelled())
                return false;
            if (!outcome.item) {
                sink.skipped(outcome.name, *outcome.error);
                continue;
            }
            if (!sink.deliver(std::move(*outcome.item), name(chunk, offset)))
                return false;
        }
        return true;
    }

    // Builds chunks nobody has claimed yet, until none is left or the run stops.
    void helpOut()
    {
        while (!m_stopped.load(std::memory_order_relaxed) && buildNextUnclaimed()) { }
    }

    // The outcomes of one chunk, built by whichever thread claimed it.
    std::vector<Outcome> take(size_t chunk)
    {
        for (;;) {
            {
                std::lock_guard lock(m_mutex);
                if (m_done[chunk])
                    return std::move(m_outcomes[chunk]);
            }
            if (buildNextUnclaimed())
                continue;
            std::unique_lock lock(m_mutex);
            m_chunkDone.wait(lock, [&] { return bool(m_done[chunk]); });
            return std::move(m_outcomes[chunk]);
        }
    }

private:
    // Where the index-th record to build is among the names.
    size_t entry(size_t index) const { return m_order.empty() ? index : m_order[index]; }

    Outcome build(size_t index) const
    {
        const size_t at = entry(index);
        const QByteArray& entryName = m_names[at];
        const QString name = m_textOf ? m_textOf(at) : PathCodec::decode(entryName);
        try {
            return {
                LocalItemFactory::make(m_folder->get(), entryName, m_folderPath, name, m_detail), name, {}};
        } catch (const PlatformException& failure) {
            return {std::nullopt, name, failure.error()};
        }
    }

    const std::shared_ptr<const FileDescriptor> m_folder;
    const QString m_folderPath;
    const std::vector<QByteArray> m_names;
    // Empty, or the names' indices in the order their records are built.
    const std::vector<size_t> m_order;
    // Empty, or the text of each name.
    const ParallelItemBuilder::TextOf m_textOf;
    const LocalItemFactory::Detail m_detail;
    const size_t m_chunkCount;
    std::atomic<size_t> m_nextChunk{0};
    std::atomic<bool> m_stopped{false};
    std::mutex m_mutex;
    std::condition_variable m_chunkDone;
    std::vector<std::vector<Outcome>> m_outcomes;
    std::vector<char> m_done;
};

struct StopOnExit
{
    Job& job;
    ~StopOnExit() { job.stop(); }
};

int helperCount(size_t chunkCount)
{
    const int spareCores = std::max(1, QThread::idealThreadCount() - 1);
    return int(std::min<size_t>(chunkCount - 1, std::min(spareCores, kMaxHelpers)));
}

}  // namespace

bool ParallelItemBuilder::run(std::shared_ptr<const FileDescriptor> folder, const QString& folderPath,
                              std::vector<QByteArray> names, LocalItemFactory::Detail detail,
                              const Sink& sink, std::vector<size_t> order, TextOf textOf)
{
    Q_ASSERT(order.empty() || order.size() == names.size());
    auto job = std::make_shared<Job>(std::move(folder), folderPath, std::move(names), std::move(order),
                                     std::move(textOf), detail);
    if (job->chunkCount() == 0)
        return true;
    // Helpers stop with the caller, also when a sink throws.
    const StopOnExit stopOnExit{*job};
    // The first rows are built and handed out here before any helper starts:
    // where cores are few, helpers sharing them would hold the first chunk
    // back by as long as it takes them all to finish one.
    job->buildNextUnclaimed();
    if (!job->deliver(0, sink))
        return false;
    // The caller keeps its priority and builds whatever is still unclaimed,
    // so a helper slowed by the window holds back only the chunk it took.
    for (int i = helperCount(job->chunkCount()); i > 0; --i)
        startBulkWork([job] { job->helpOut(); });
    for (size_t chunk = 1; chunk < job->chunkCount(); ++chunk) {
        if (!job->deliver(chunk, sink))
            return false;
    }
    return true;
}
