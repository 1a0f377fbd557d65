/*
 * Mirrors folder changes between two panes by replaying the relative part of each move. Switching
 * it on connects to both panes' path signals, and each signal queues a replay. That replay
 * compares the pane's new path with its anchor, applies the difference to the other anchor and
 * navigates the other pane to the result. m_isSyncing keeps moves made during a replay from
 * starting another. When the panes turn out to show different file systems, the switch goes off by
 * itself.
 */
#include "Quillmast/model/window/SyncBrowsing.h"

#include "Quillmast/model/pane/PaneManager.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/platform/UserDefaults.h"

#include <QPointer>

namespace {

const QString kRoot = QStringLiteral("/");

// "/a/b" gives "/", "a", "b"; "" gives nothing.
QStringList pathComponents(const QString& path)
{
    QStringList components;
    if (path.startsWith(QLatin1Char('/')))
        components.append(kRoot);
    // Empty parts are skipped, so "/a//b/" and "/a/b" give the same components and compare as
    // equal.
    components.append(path.split(QLatin1Char('/'), Qt::SkipEmptyParts));
    return components;
}

QString pathWithComponents(QStringList components)
{
    if (components.isEmpty())
        return QString();
    if (components.first() != kRoot)
        return components.join(QLatin1Char('/'));
    // The root is taken out before joining, since "/" joined with "a" would give "//a"; the root
    // alone still gives "/".
    components.removeFirst();
    return kRoot + components.join(QLatin1Char('/'));
}

}  // namespace

SyncBrowsing::SyncBrowsing(PaneManager& left, PaneManager& right, UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_left(left)
    , m_right(right)
    , m_defaults(defaults)
{
}

void SyncBrowsing::setEnabled(bool enabled)
{
    if (enabled && !showSameFileSystem(m_left, m_right)) {
        Q_EMIT refused(refusalTitle, differentFileSystemsMessage);
        return;
    }
    storeEnabled(enabled);
    if (enabled)
        startObservation();
}

void SyncBrowsing::toggle()
{
    const bool enable = !m_isEnabled;
    setEnabled(enable);
    // m_isEnabled is checked again because setEnabled may have refused, in which case the old
    // anchors stay.
    if (enable && m_isEnabled) {
        m_anchorLeft = m_left.currentPath();
        m_anchorRight = m_right.currentPath();
    }
}

void SyncBrowsing::storeEnabled(bool enabled)
{
    const bool changed = enabled != m_isEnabled;
    m_isEnabled = enabled;
    // The value is written even when it is unchanged, but the signal goes out only on a real
    // change.
    m_defaults.set(enabledKey, enabled);
    if (changed)
        Q_EMIT enabledChanged(enabled);
}

void SyncBrowsing::startObservation()
{
    // The connections remain when the switch goes off, and replay then returns at its first check.
    // Without this guard, switching on again would connect both signals twice.
    if (m_isObserving)
        return;
    m_isObserving = true;
    // Each change is handled after the setter that made it has returned.
    connect(&m_left, &PaneManager::currentPathChanged, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { replay(m_left.side()); }, Qt::QueuedConnection);
    });
    connect(&m_right, &PaneManager::currentPathChanged, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { replay(m_right.side()); }, Qt::QueuedConnection);
    });
}

QCoro::Task<> SyncBrowsing::replay(PaneSide sourceSide)
{
    // A change that arrives during a replay is dropped, not queued. Its anchor stays put, so the
    // pane's next move is measured from there and includes the dropped one.
    if (!m_isEnabled || m_isSyncing)
        co_return;
    const bool fromLeft = sourceSide == m_left.side();
    PaneManager& source = fromLeft ? m_left : m_right;
    PaneManager& target = fromLeft ? m_right : m_left;
    QString& sourceAnchor = fromLeft ? m_anchorLeft : m_anchorRight;
    QString& targetAnchor = fromLeft ? m_anchorRight : m_anchorLeft;

    const QString newPath = source.currentPath();
    // The path is read now, not when the signal came, so one replay can cover two quick changes
    // and the second finds nothing to do. This also stops the echo of a replayed move that arrived
    // at its anchor.
    if (newPath == sourceAnchor)
        co_return;
    if (!showSameFileSystem(source, target)) {
        // A pane switched to another file system: its path means nothing there.
        storeEnabled(false);
        Q_EMIT refused(refusalTitle, differentFileSystemsMessage);
        co_return;
    }
    const std::optional<QString> targetPath = applyPathDelta(sourceAnchor, newPath, targetAnchor);
    // With no valid target, or the other pane already there, only the source anchor advances.
    if (!targetPath || target.currentPath() == *targetPath) {
        sourceAnchor = newPath;
        co_return;
    }
    m_isSyncing = true;
    // Both anchors are set before the navigation is awaited, so signals it causes are compared
    // with the new positions.
    sourceAnchor = newPath;
    targetAnchor = *targetPath;
    // This object may be destroyed while the navigation is suspended, so the guard is tested
    // before a member is touched again.
    QPointer<SyncBrowsing> self(this);
    auto navigating = target.navigate(*targetPath);
    co_await navigating;
    if (self)
        m_isSyncing = false;
}

// Drops the shared leading components, climbs once for each one left in the old path, then appends
// what is left of the new one. From "/a/b" to "/a/c" two are shared, so a target at "/x/y" climbs
// once to "/x" and ends at "/x/c".
std::optional<QString> SyncBrowsing::applyPathDelta(const QString& sourceAnchor, const QString& sourceNew,
                                                    const QString& targetAnchor)
{
    const QStringList anchor = pathComponents(sourceAnchor);
    const QStringList moved = pathComponents(sourceNew);
    qsizetype shared = 0;
    while (shared < anchor.size() && shared < moved.size() && anchor[shared] == moved[shared])
        ++shared;
    QStringList target = pathComponents(targetAnchor);
    for (qsizetype climb = anchor.size() - shared; climb > 0; --climb) {
        // Never above the target's root.
        if (target.size() < 2)
            return std::nullopt;
        target.removeLast();
    }
    target.append(moved.mid(shared));
    return pathWithComponents(target);
}

bool SyncBrowsing::showSameFileSystem(const PaneManager& a, const PaneManager& b)
{
    if (a.provider() == b.provider())
        return true;
    // Two different local providers still show the same disk, so their paths agree.
    return a.isLocalProvider() && b.isLocalProvider();
}
