#include "Quillmast/model/pane/PaneLiveRefresh.h"

#include "Quillmast/model/git/GitStatusService.h"
#include "Quillmast/model/pane/FolderChangeWatcher.h"
#include "Quillmast/model/pane/PaneListingOptions.h"
#include "Quillmast/model/pane/PaneLoadState.h"
#include "Quillmast/model/pane/PaneLocation.h"
#include "Quillmast/model/pane/PaneRowState.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/platform/UserDefaults.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

// A busy folder (a download, a build) reports all the time: a burst is
// served 0.25 s after its last report but no later than 1 s after its first,
// and relistings start at least 1 s apart.
constexpr auto kQuietDelay = 250ms;
constexpr auto kLongestWait = 1000ms;
constexpr auto kRelistingInterval = 1000ms;

}  // namespace

PaneLiveRefresh::PaneLiveRefresh(QObject& pane, Parts parts, Relist relist, Clock& clock,
                                 UserDefaults& defaults, GitStatusService& git, Pause pause)
    : m_pane(pane)
    , m_parts(parts)
    , m_relist(std::move(relist))
    , m_clock(clock)
    , m_defaults(defaults)
    , m_git(git)
    , m_pause(pauseOrTimer(std::move(pause)))
{
}

PaneLiveRefresh::~PaneLiveRefresh()
{
    stopDirectoryWatch();
}

PreparedFolderWatch PaneLiveRefresh::prepareDirectoryWatch()
{
    const QString& path = m_parts.location.currentPath();
    if (m_parts.load.error() || isWatched(path) || !isEnabled() || !mayWatch())
        return {};
    return PreparedFolderWatch(path, changeReporter(path));
}

void PaneLiveRefresh::updateDirectoryWatch(PreparedFolderWatch prepared)
{
    // A folder that failed to list has nothing to keep fresh, and a watch
    // left on a folder that went would not see one made again in its place.
    if (m_parts.load.error()) {
        stopDirectoryWatch();
        return;
    }
    // Checked before the conditions below: a folder already watched keeps
    // its watch until the pane lists another folder.
    if (isWatched(m_parts.location.currentPath()))
        return;
    stopDirectoryWatch();
    if (!isEnabled() || !mayWatch())
        return;
    const QString path = m_parts.location.currentPath();
    // A folder that cannot be watched stays unwatched until the pane lists another.
    m_dirWatchSource
        = prepared.isFor(path) ? prepared.take() : FolderChangeWatcher::create(path, changeReporter(path));
    if (!m_dirWatchSource) {
        relistIfGone(path);
        return;
    }
    Q_EMIT dirWatchSourceChanged();
    m_dirWatchPath = path;
    Q_EMIT dirWatchPathChanged();
}

// The folder went while it was listed, before a watch could tell: its rows
// are a picture of nothing. Listing it again ends in the error that says so.
void PaneLiveRefresh::relistIfGone(const QString& path)
{
    if (LocalFileInfo::isFolder(path))
        return;
    // Queued: the listing that asked for the watch is still ending. The
    // context ends the call with the pane, and this part with it.
    QMetaObject::invokeMethod(
        &m_pane,
        [this, path] {
            const PaneLoadState& load = m_parts.load;
            if (m_parts.location.currentPath() == path && !load.isLoading() && !load.error()
                && !load.virtualPath())
                m_relist();
        },
        Qt::QueuedConnection);
}

void PaneLiveRefresh::stopDirectoryWatch()
{
    cancelWatchDebounce();
    if (m_dirWatchSource) {
        m_dirWatchSource->stop();
        m_dirWatchSource.reset();
        Q_EMIT dirWatchSourceChanged();
    }
    if (m_dirWatchPath) {
        m_dirWatchPath.reset();
        Q_EMIT dirWatchPathChanged();
    }
}

bool PaneLiveRefresh::isEnabled() const
{
    return m_defaults.boolValue(liveRefreshEnabledKey) != false;
}

bool PaneLiveRefresh::isWatched(const QString& path) const
{
    return m_dirWatchSource && m_dirWatchPath == path;
}

// Runs on the watcher's thread; stopDirectoryWatch() returns only once it
// no longer runs, so the pane outlives every call. An untaken prepared
// watch never calls it.
FolderChangeWatcher::OnChange PaneLiveRefresh::changeReporter(const QString& path)
{
    QObject* context = &m_pane;
    const QPointer<QObject> pane(context);
    return [this, context, pane, path] {
        QMetaObject::invokeMethod(
            context,
            [this, pane, path] {
                if (pane)
                    scheduleWatchRefresh(path);
            },
            Qt::QueuedConnection);
    };
}

bool PaneLiveRefresh::mayWatch() const
{
    return !m_parts.load.virtualPath() && m_parts.options.flatViewMode() == FlatViewMode::off
        && m_parts.location.isLocalProvider();
}

void PaneLiveRefresh::scheduleWatchRefresh(const QString& path)
{
    const Clock::TimePoint now = m_clock.now();
    if (!m_firstPendingWatchEvent)
        m_firstPendingWatchEvent = now;
    Clock::TimePoint due = std::min(*m_firstPendingWatchEvent + kLongestWait, now + kQuietDelay);
    if (m_lastWatchRefresh)
        due = std::max(due, *m_lastWatchRefresh + kRelistingInterval);
    // A later report never moves the time due earlier, so an armed wait
    // only needs to learn the new time.
    m_watchRefreshDue = due;
    m_watchRefreshPath = path;
    if (m_isWatchDebounceArmed)
        return;
    setWatchDebounceArmed(true);
    relistWhenDue(m_watchDebounceToken);
}

void PaneLiveRefresh::cancelWatchDebounce()
{
    ++m_watchDebounceToken;
    setWatchDebounceArmed(false);
}

void PaneLiveRefresh::setWatchDebounceArmed(bool armed)
{
    if (m_isWatchDebounceArmed == armed)
        return;
    m_isWatchDebounceArmed = armed;
    Q_EMIT watchDebounceTaskChanged();
}

QCoro::Task<> PaneLiveRefresh::relistWhenDue(quint64 token)
{
    const QPointer<QObject> pane(&m_pane);
    Clock::TimePoint now = m_clock.now();
    // Waits at least once: a relisting never starts inside the report's call.
    do {
        const auto remaining = std::max(Clock::TimePoint::duration::zero(), m_watchRefreshDue - now);
        auto waiting = m_pause(std::chrono::ceil<std::chrono::milliseconds>(remaining));
        co_await waiting;
        if (!pane || token != m_watchDebounceToken)
            co_return;
        now = m_clock.now();
    } while (now < m_watchRefreshDue);

    setWatchDebounceArmed(false);
    m_firstPendingWatchEvent.reset();
    const QString path = m_watchRefreshPath;
    // A relisting due while the pane lists anyway is dropped, not queued.
    const PaneLoadState& load = m_parts.load;
    if (m_parts.location.currentPath() != path || m_dirWatchPath != path || load.virtualPath()
        || load.isLoading())
        co_return;
    m_lastWatchRefresh = now;
    m_relist();
}

void PaneLiveRefresh::scheduleGitRefresh()
{
    loadGitSnapshot(m_parts.location.currentPath(), ++m_gitToken);
}

QCoro::Task<> PaneLiveRefresh::loadGitSnapshot(QString path, quint64 token)
{
    const QPointer<QObject> pane(&m_pane);
    auto loading = m_git.snapshotLater(path);
    std::optional<GitStatusSnapshot> snapshot = co_await loading;
    if (!pane || token != m_gitToken || m_parts.location.currentPath() != path)
        co_return;
    // A virtual listing shows no Git state, and a late answer must not bring one back.
    if (m_parts.load.virtualPath())
        co_return;
    PaneRowState& rows = m_parts.rows;
    rows.setGitSnapshot(std::move(snapshot));
    if (rows.sortKey() == SortKey::git)
        rows.applySortChange();
}
