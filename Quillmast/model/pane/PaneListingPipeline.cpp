#include "Quillmast/model/pane/PaneListingPipeline.h"

#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/pane/RefreshTask.h"
#include "TessalCore/core/OrderedListingProvider.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/runtime/Clock.h"

#include <QCoro/QCoroTimer>
#include <QPointer>

#include <algorithm>
#include <chrono>

namespace {

// At most one look at the clock per this many entries.
constexpr qint64 kPortion = 64;
// Up to this many waiting entries cross from the reading worker at once.
constexpr std::size_t kReadBatch = 1024;
// The first portion shows no earlier than this after the stream opened, so
// a fast listing appears in one piece; later ones at most this often, as
// each re-sorts everything listed so far.
constexpr std::chrono::milliseconds kFirstPortionDelay{150};
constexpr std::chrono::milliseconds kPortionInterval{500};
// Later portions also wait this many times as long as the last one took to
// publish: on a listing of a million entries a publication takes longer than
// the interval, and publishing would otherwise crowd out reading.
constexpr int kPublicationCostFactor = 2;

// One batch from the stream with the name keys of its items, made on the
// worker that waited for it.
struct KeyedBatch
{
    std::vector<FileItem> items;
    NameSortKeys nameKeys;
};

KeyedBatch nextKeyedBatch(AsyncStream<FileItem>& stream, const std::optional<ListingNameOrder>& order)
{
    KeyedBatch batch{stream.nextBatch(kReadBatch), {}};
    batch.nameKeys.reserve(qsizetype(batch.items.size()));
    for (const FileItem& item : batch.items) {
        if (order)
            order->appendKey(item, batch.nameKeys);
        else
            batch.nameKeys.append(item.name());
    }
    return batch;
}

}  // namespace

struct PaneListingPipeline::Reading
{
    Clock::TimePoint lastPublication;
    std::chrono::steady_clock::duration lastPublicationCost{};
    bool published = false;
};

PaneListingPipeline::PaneListingPipeline(Clock& clock, LatestGeneration latestGeneration, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_latestGeneration(std::move(latestGeneration))
{
}

PaneListingPipeline::~PaneListingPipeline()
{
    for (AsyncStream<FileItem>& stream : m_openStreams)
        stream.cancel();
}

TessalError PaneListingPipeline::describeFailure(std::exception_ptr failure, const QString& path)
{
    try {
        std::rethrow_exception(failure);
    } catch (const PlatformException& exception) {
        return TessalError::unknown(exception.error());
    } catch (const TessalError& error) {
        return error;
    } catch (const std::exception& exception) {
        return TessalError::unknown(
            PlatformError{QStringLiteral("Quillmast"), 0, QString::fromUtf8(exception.what()), path});
    } catch (...) {
        return TessalError::unknown(
            PlatformError{QStringLiteral("Quillmast"), 0, QStringLiteral("Unknown failure"), path});
    }
}

QCoro::Task<PaneListingPipeline::Result> PaneListingPipeline::list(Request request, PortionSink publish)
{
    QPointer<PaneListingPipeline> self(this);
    const qint64 generation = request.generation;
    const auto isCurrent = [this, generation] { return m_latestGeneration() == generation; };
    const auto isCancelled = [&request] { return request.task && request.task->isCancelled(); };
    Result result;
    Reading reading;
    bool stoppedByPublisher = false;
    std::exception_ptr failure;
    try {
        std::optional<ListingNameOrder> order;
        AsyncStream<FileItem> stream = openStream(request, order);
        m_openStreams.insert(generation, stream);
        if (request.task)
            request.task->setOnCancel([stream]() mutable { stream.cancel(); });
        // The reading starts in a turn of its own: a worker that is done
        // before it is awaited resumes the listing at once, so a small folder
        // would otherwise be listed to its end before the caller returns, and
        // whether the caller saw the pane loading would depend on the load.
        auto nextTurn = QCoro::sleepFor(std::chrono::milliseconds(0));
        co_await nextTurn;
        if (!self)
            co_return Result{Outcome::discarded};
        reading.lastPublication = m_clock.now();
        bool goingOn = true;
        while (goingOn) {
            // Every awaited task is named first: GCC 12 destroys a lambda
            // temporary of a co_await expression twice.
            auto nextBatch = onIoPool([stream, order]() mutable { return nextKeyedBatch(stream, order); });
            KeyedBatch batch = co_await nextBatch;
            if (!self)
                co_return Result{Outcome::discarded};
            if (batch.items.empty() || isCancelled() || !isCurrent())
                break;
            for (size_t i = 0; i < batch.items.size(); ++i) {
                FileItem& entry = batch.items[i];
                result.totalSize += entry.size();
                ++result.count;
                result.items.append(std::move(entry));
                result.nameKeys.append(batch.nameKeys, qsizetype(i));
                if (publish && result.count % kPortion == 0 && isPublicationDue(reading)) {
                    const auto started = std::chrono::steady_clock::now();
                    auto publication = publish(result.items, result.nameKeys, result.totalSize);
                    goingOn = co_await publication;
                    if (!self)
                        co_return Result{Outcome::discarded};
                    if (!goingOn) {
                        stoppedByPublisher = true;
                        break;
                    }
                    // The rows now share the list read so far; copy it here, with room to
                    // grow, rather than on the next entry and again when it outgrows its room.
                    result.items.reserve(result.items.size() * 2);
                    reading.lastPublication = m_clock.now();
                    reading.lastPublicationCost = std::chrono::steady_clock::now() - started;
                    reading.published = true;
                }
            }
        }
        // A stale or cancelled listing drops the rest of its stream.
        stream.cancel();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return Result{Outcome::discarded};
    m_openStreams.remove(generation);

    if (!isCurrent()) {
        result.outcome = Outcome::discarded;
    } else if (failure) {
        result.outcome = Outcome::failed;
        result.error = describeFailure(failure, request.path);
    } else if (isCancelled() || stoppedByPublisher) {
        result.outcome = Outcome::cancelled;
    }
    co_return result;
}

AsyncStream<FileItem> PaneListingPipeline::openStream(const Request& request,
                                                      std::optional<ListingNameOrder>& order)
{
    TessalProvider& provider = *request.provider;
    if (request.flatViewMode != FlatViewMode::off && provider.traits().isLocalDisk)
        return LocalProvider::lsRecursive(request.path, request.showHiddenFiles,
                                          request.flatViewMode == FlatViewMode::mixed,
                                          request.flatViewMaxDepth);
    OrderedListingProvider* ordered = OrderedListingProvider::of(&provider);
    if (request.nameSort && ordered) {
        order.emplace(request.nameSort->order, request.nameSort->placement);
        return ordered->lsInOrder(request.path, request.showHiddenFiles, order->entryOrder());
    }
    return provider.ls(request.path, request.showHiddenFiles);
}

bool PaneListingPipeline::isPublicationDue(const Reading& reading) const
{
    if (!reading.published)
        return m_clock.now() - reading.lastPublication >= kFirstPortionDelay;
    const auto threshold = std::max<std::chrono::steady_clock::duration>(
        kPortionInterval, kPublicationCostFactor * reading.lastPublicationCost);
    return m_clock.now() - reading.lastPublication >= threshold;
}
