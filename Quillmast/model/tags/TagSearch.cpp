/*
 * Runs a TagWalk slice by slice on the I/O pool and publishes what each slice found. start()
 * launches the coroutine gather(), which awaits a slice, stores its results and emits a signal
 * until the walk is done or m_stopped is set.
 */
#include "Quillmast/model/tags/TagSearch.h"

#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/tags/TagWalk.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/runtime/Clock.h"

#include <QPointer>

TagSearch::TagSearch(QString tagName, QStringList roots, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_tagName(std::move(tagName))
    , m_roots(std::move(roots))
    , m_clock(clock)
{
}

TagSearch::~TagSearch()
{
    stop();
}

QStringList TagSearch::defaultRoots()
{
    return QStringList{AppPaths::homeDir()} + AppPaths::mountRoots();
}

void TagSearch::start()
{
    if (m_started)
        return;
    m_started = true;
    m_isGathering = true;
    auto walk = std::make_shared<TagWalk>(m_tagName, m_roots, m_clock, m_clock.now() + kTimeLimit);
    gather(std::move(walk));
}

void TagSearch::stop()
{
    *m_stopped = true;
}

QCoro::Task<> TagSearch::gather(std::shared_ptr<TagWalk> walk)
{
    // The object may be destroyed during the await, so the loop keeps the walk and the stop flag
    // in locals and checks self before it touches a member.
    QPointer<TagSearch> self(this);
    const std::shared_ptr<std::atomic_bool> stopped = m_stopped;
    for (;;) {
        auto walking = onIoPool([walk, stopped] { return walk->walkFor(kBatchInterval, *stopped); });
        TagWalk::Slice slice = co_await walking;
        if (!self || *stopped)
            co_return;
        // A slice carries the whole list so far, so it replaces the old one.
        if (slice.results)
            m_results = std::move(*slice.results);
        if (slice.done) {
            m_isGathering = false;
            Q_EMIT gatheringFinished();
            co_return;
        }
        if (slice.results)
            Q_EMIT gatheringProgressed();
    }
}
