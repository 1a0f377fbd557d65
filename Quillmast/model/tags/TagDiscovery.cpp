/*
 * Collects the tag names in use with one time-limited walk over the root folders, then keeps them
 * as a sorted list. The walk runs in slices on the I/O pool, and gather() stores the names on the
 * object's own thread between slices. The walk's end and the timer both lead to finishDiscovery(),
 * where the first to arrive publishes the result. A shared stop flag ends the worker's slice and
 * outlives the object if need be.
 */
#include "Quillmast/model/tags/TagDiscovery.h"

#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/tags/FinderTags.h"
#include "Quillmast/model/tags/TagSearch.h"
#include "Quillmast/model/tags/TagWalk.h"
#include "TessalCore/core/NaturalCompare.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

// Short slices let a finished timer stop the walk soon.
constexpr std::chrono::milliseconds kSlice{200};

}  // namespace

TagDiscovery::TagDiscovery(NotificationCenter& center, Clock& clock, std::function<QStringList()> roots,
                           Scheduler scheduler, QObject* parent)
    : QObject(parent)
    , m_center(center)
    , m_clock(clock)
    , m_roots(std::move(roots))
    , m_scheduler(std::move(scheduler))
{
    // The default timer has this object as its context, so it cannot fire after destruction. A
    // scheduler passed in gives no such promise, hence the QPointer in discoverTagsIfNeeded().
    if (!m_scheduler) {
        m_scheduler = [this](std::chrono::milliseconds delay, std::function<void()> run) {
            QTimer::singleShot(delay, this, std::move(run));
        };
    }
}

TagDiscovery::~TagDiscovery()
{
    *m_stopped = true;
}

// Created on first use and never deleted, so no destructor runs during program exit.
TagDiscovery& TagDiscovery::shared()
{
    static TagDiscovery* discovery
        = new TagDiscovery(NotificationCenter::defaultCenter(), Clock::system(), &TagSearch::defaultRoots);
    return *discovery;
}

void TagDiscovery::discoverTagsIfNeeded()
{
    // Stays set after the discovery ends, so later calls never start a second walk.
    if (m_didStart)
        return;
    m_didStart = true;
    m_running = true;
    // The walk's own deadline ends it on the worker even if the timer is late.
    auto walk = std::make_shared<TagWalk>(QString(), m_roots(), m_clock, m_clock.now() + kTimeLimit);
    const QPointer<TagDiscovery> self(this);
    m_scheduler(kTimeLimit, [self] {
        if (self)
            self->finishDiscovery();
    });
    // From the event loop, so the first slice never comes back inside this
    // call, however fast the pool is.
    QTimer::singleShot(0, this, [this, walk = std::move(walk)]() mutable { gather(std::move(walk)); });
}

void TagDiscovery::finishDiscovery()
{
    // Makes the later of the two endings, timer or finished walk, do nothing.
    if (!m_running)
        return;
    m_running = false;
    *m_stopped = true;
    QStringList names;
    // After a timeout this holds the names as of the last completed slice, so a partial result is
    // still published.
    for (const QString& name : std::as_const(m_found)) {
        if (!name.isEmpty())
            names.append(name);
    }
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return naturalCompare(a, b) < 0; });
    // Compared as sets, so a mere change of order posts no notification. The signal below is
    // emitted either way.
    const QSet<QString> before(m_discoveredTags.begin(), m_discoveredTags.end());
    m_discoveredTags = names;
    if (QSet<QString>(names.begin(), names.end()) != before)
        m_center.post(FinderTags::didChangeNotification);
    Q_EMIT discoveryFinished();
}

void TagDiscovery::forgetTags(const QSet<QString>& names)
{
    m_discoveredTags.removeIf([&names](const QString& name) { return names.contains(name); });
}

// Keeps the list sorted and free of duplicates. Like forgetTags(), it posts nothing.
bool TagDiscovery::restoreTag(const QString& name)
{
    if (m_discoveredTags.contains(name))
        return false;
    m_discoveredTags.append(name);
    std::sort(m_discoveredTags.begin(), m_discoveredTags.end(),
              [](const QString& a, const QString& b) { return naturalCompare(a, b) < 0; });
    return true;
}

QCoro::Task<> TagDiscovery::gather(std::shared_ptr<TagWalk> walk)
{
    QPointer<TagDiscovery> self(this);
    // A copy of the shared pointer, since the object that holds m_stopped may be gone when the
    // coroutine resumes.
    const std::shared_ptr<std::atomic_bool> stopped = m_stopped;
    // The timer may have ended the discovery before its first slice.
    if (*stopped)
        co_return;
    for (;;) {
        // The next slice starts only after this one has been awaited, so the walk is never used by
        // two workers at once.
        auto walking = onIoPool([walk, stopped] {
            const TagWalk::Slice slice = walk->walkFor(kSlice, *stopped);
            return std::pair{slice.done, walk->seenTagNames()};
        });
        const auto [done, names] = co_await walking;
        if (!self || *stopped)
            co_return;
        // Replaces the earlier names instead of adding to them, so it relies on seenTagNames()
        // covering the whole walk so far.
        m_found = names;
        if (done) {
            finishDiscovery();
            co_return;
        }
    }
}
