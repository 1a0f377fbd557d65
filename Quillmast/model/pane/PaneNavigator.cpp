/*
 * Moves a pane through folders, history, archives and providers, and keeps location, rows and tab
 * in step. Typed locations and links are first worked out to a target; the target then either goes
 * to the provider switcher or becomes the current path of the present provider, followed by a
 * refresh. navigate() and returnTo() meet in goResolved(), while goBack() and goForward() meet in
 * step(). The methods are coroutines, so the pane can change or vanish at each wait; a ticket and
 * guarded pointers decide whether the rest may still run.
 */
#include "Quillmast/model/pane/PaneNavigator.h"

#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/pane/ArchiveFrame.h"
#include "Quillmast/model/pane/CanonicalPath.h"
#include "Quillmast/model/pane/PaneLoadState.h"
#include "Quillmast/model/pane/PaneLocation.h"
#include "Quillmast/model/pane/PaneRefresher.h"
#include "Quillmast/model/pane/PaneRowState.h"
#include "Quillmast/model/pane/PaneViewSettings.h"
#include "Quillmast/model/pane/PaneVirtualListing.h"
#include "Quillmast/model/pane/ProviderSwitcher.h"
#include "Quillmast/model/pane/RefreshTask.h"
#include "TessalCore/core/ArchiveFileAbility.h"
#include "TessalCore/core/PathComponents.h"
#include "TessalCore/core/ProviderRegistry.h"
#include "TessalCore/core/ProviderTraits.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/local/LocalProvider.h"

#include <QPointer>

namespace {

// Only a link is standardised: a plain path stays exactly as passed in. Blocking.
QString resolvingLocalLink(const QString& path)
{
    // Already made absolute against the link's own folder.
    const std::optional<QString> destination = LocalFileInfo::symLinkTarget(path);
    // A path that is no link, or whose target comes back empty, is used unchanged.
    return !destination || destination->isEmpty() ? path : standardizedPath(*destination);
}

}  // namespace

PaneNavigator::PaneNavigator(QObject& pane, Parts parts, PersistTabs persistTabs)
    : m_pane(pane)
    , m_parts(parts)
    , m_persistTabs(std::move(persistTabs))
{
}

QCoro::Task<> PaneNavigator::awaitRefresh()
{
    // The shared pointer keeps the task alive until the wait for it is over.
    const std::shared_ptr<RefreshTask> task = m_parts.refresher.start();
    auto finished = task->waitUntilFinished();
    co_await finished;
}

// The path becomes the folder shown, with no filter.
void PaneNavigator::showFolder(const QString& path)
{
    m_parts.viewSettings.setCurrentPath(path);
    m_parts.rows.filterBy(QString());
}

bool PaneNavigator::isInArchive() const
{
    return ProviderSwitcher::isArchive(m_parts.location.provider().get());
}

QStringList PaneNavigator::breadcrumbs(const QString& path)
{
    // Empty parts are skipped, so "/home/docs/" gives home and docs, and "/" gives an empty list.
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// A local link is resolved on the I/O pool. Whatever moved the pane while it
// was (another navigation, a switch of provider or tab) wins over this one.
QCoro::Task<> PaneNavigator::navigate(QString path)
{
    const PaneLocation& location = m_parts.location;
    QString resolved = path;
    // Other providers skip the link lookup and go on with the path as given.
    if (ProviderTraits::of(location.provider().get()).isLocalDisk) {
        QPointer<QObject> guard(&m_pane);
        // A later local navigation raises the ticket, so of two lookups running at once only the
        // newer one moves the pane, whichever finishes first.
        const quint64 ticket = ++m_navigationTicket;
        // Holding the provider during the lookup also keeps its address from being reused, so the
        // pointer comparison below is reliable.
        const std::shared_ptr<TessalProvider> provider = location.provider();
        const QString from = location.currentPath();
        auto resolving = onIoPool([path] { return resolvingLocalLink(path); });
        resolved = co_await resolving;
        // The guard is tested first, so the rest is read only while the pane exists.
        if (!guard || ticket != m_navigationTicket || location.provider() != provider
            || location.currentPath() != from)
            co_return;
    }
    auto going = goResolved(std::move(resolved));
    co_await going;
}

QCoro::Task<> PaneNavigator::returnTo(QString folder)
{
    // Outdates any link lookup still running, which could otherwise move the pane away again. The
    // folder itself is taken as it is, without resolving links.
    ++m_navigationTicket;
    auto going = goResolved(std::move(folder));
    co_await going;
}

QCoro::Task<> PaneNavigator::goResolved(QString resolved)
{
    PaneLocation& location = m_parts.location;
    // Going to the folder behind a virtual listing shows that folder again,
    // as it was, without a new history entry.
    if (m_parts.load.virtualPath()) {
        // Leaving starts no refresh, so the branch for the same folder has to run one itself; any
        // other target gets its refresh at the end of the method.
        m_parts.virtualListing.leaveWithoutRefresh();
        if (resolved == location.currentPath()) {
            auto refreshing = awaitRefresh();
            co_await refreshing;
            co_return;
        }
    }
    // Already there: no history entry, no refresh, and the filter, cursor and selection stay.
    if (resolved == location.currentPath())
        co_return;
    location.pushHistory(resolved);
    m_parts.viewSettings.setCurrentPath(resolved);
    if (location.updateActiveTab())
        m_persistTabs();
    m_parts.rows.filterBy(QString());
    // Cursor and selection are row numbers of the old folder and would point at unrelated rows in
    // the new listing.
    m_parts.rows.setCursorIndex(0);
    m_parts.rows.setSelectedIndices({});
    auto refreshing = awaitRefresh();
    co_await refreshing;
}

QCoro::Task<> PaneNavigator::goBack()
{
    // No index means there is no step back for the current provider, and the pane is left
    // untouched.
    const auto index = m_parts.location.history().backIndex(m_parts.location.provider());
    if (!index)
        co_return;
    auto stepping = step(*index, true);
    co_await stepping;
}

QCoro::Task<> PaneNavigator::goForward()
{
    const auto index = m_parts.location.history().forwardIndex(m_parts.location.provider());
    if (!index)
        co_return;
    auto stepping = step(*index, false);
    co_await stepping;
}

QCoro::Task<> PaneNavigator::step(int index, bool selectLeftFolder)
{
    QPointer<QObject> pane(&m_pane);
    m_parts.virtualListing.leaveWithoutRefresh();
    // Read before the move changes the current path. Going back from /a/b to /a keeps "b", which
    // can be selected only after the refresh has brought in the rows of /a.
    const QString left = PathComponents::last(m_parts.location.currentPath());
    // Moves along the existing history instead of pushing an entry, so the way in the other
    // direction remains.
    showFolder(m_parts.location.moveInHistory(index));
    m_parts.location.updateActiveTab();
    auto refreshing = awaitRefresh();
    co_await refreshing;
    if (pane && selectLeftFolder)
        m_parts.rows.selectItemByName(left);
}

QCoro::Task<> PaneNavigator::goUp()
{
    QPointer<QObject> pane(&m_pane);
    // Up from a virtual listing is back to the folder it was shown over.
    if (m_parts.load.virtualPath()) {
        m_parts.virtualListing.leaveWithoutRefresh();
        m_parts.refresher.start();
        co_return;
    }
    const QString current = m_parts.location.currentPath();
    // Must come before the parent is worked out: an archive's root has no parent of its own, yet
    // there is a place outside it to return to.
    if (current == QLatin1String("/") && isInArchive()) {
        auto leaving = leaveArchive();
        co_await leaving;
        co_return;
    }
    const QString left = PathComponents::last(current);
    const QString up = PathComponents::deletingLast(current);
    // At the top the parent is the path itself, so nothing is pushed or refreshed.
    if (up == current)
        co_return;
    // Going up counts as a new history entry, unlike goBack().
    m_parts.location.pushHistory(up);
    showFolder(up);
    m_parts.location.updateActiveTab();
    auto refreshing = awaitRefresh();
    co_await refreshing;
    if (pane)
        m_parts.rows.selectItemByName(left);
}

// The replaced provider is disconnected by the switch, and only when no
// other tab or pane still holds it: disconnecting it first would cut a
// connection that another tab shows.
QCoro::Task<> PaneNavigator::leaveArchive()
{
    QPointer<QObject> pane(&m_pane);
    const std::shared_ptr<TessalProvider> archive = m_parts.location.provider();
    // Popping takes off one level, and the frame carries its own provider, so an archive need not
    // have been opened from the local disk.
    if (std::optional<ArchiveFrame> frame = m_parts.switcher.popArchiveFrame()) {
        auto switching
            = m_parts.switcher.switchProvider(frame->provider, frame->returnPath, std::nullopt, true);
        co_await switching;
        if (!pane)
            co_return;
        m_parts.rows.selectItemByName(frame->selectName);
        // Comes after the switch, when the pane no longer shows the provider it is leaving.
        ArchiveFrame::removeTempDir(frame->tempDir);
        co_return;
    }
    // Without a frame the way out is derived from the archive's own path: /docs/x.zip leads to
    // /docs with x.zip selected. A provider that offers no such path leads to "/".
    const ArchiveFileAbility* file = ArchiveFileAbility::of(archive.get());
    const QString archivePath = file ? file->archivePath() : QStringLiteral("/");
    auto switching = switchToLocal(PathComponents::deletingLast(archivePath));
    co_await switching;
    if (pane)
        m_parts.rows.selectItemByName(PathComponents::last(archivePath));
}

QCoro::Task<> PaneNavigator::goToLocal(QString folder)
{
    // A pane already on the local disk keeps its provider and history and goes through navigate();
    // any other needs a switch.
    if (m_parts.location.isLocalProvider()) {
        auto navigating = navigate(folder);
        co_await navigating;
        co_return;
    }
    auto switching = switchToLocal(folder);
    co_await switching;
}

QCoro::Task<> PaneNavigator::switchToLocal(QString folder)
{
    auto switching = m_parts.switcher.switchProvider(std::make_shared<LocalProvider>(QStringLiteral("/")),
                                                     folder, std::nullopt, true);
    co_await switching;
}

QCoro::Task<> PaneNavigator::goTo(QString typed)
{
    const qsizetype separator = typed.indexOf(QLatin1String("://"));
    // Needs at least one character before the separator. An address whose scheme finds no provider
    // falls through and is treated as a path.
    if (separator > 0) {
        const QString scheme = typed.left(separator).toLower();
        std::shared_ptr<TessalProvider> provider;
        if (scheme != QLatin1String("file"))
            provider = m_parts.registry.providerForScheme(scheme);
        if (provider) {
            QString rest = typed.mid(separator + 3);
            while (rest.startsWith(QLatin1Char('/')))
                rest.remove(0, 1);
            auto switching
                = m_parts.switcher.switchProvider(provider, QLatin1Char('/') + rest, std::nullopt, true);
            co_await switching;
            co_return;
        }
    }
    const bool fromPlugin = ProviderTraits::of(m_parts.location.provider().get()).isPluginFileSystem;
    // Inside an archive "/" means the archive's own root, so it is never taken for the local one.
    // A plug-in file system has no such exception.
    const bool fromArchive = isInArchive() && typed != QLatin1String("/");
    if ((fromPlugin || fromArchive) && typed.startsWith(QLatin1Char('/'))) {
        QPointer<QObject> pane(&m_pane);
        // The disk is asked on the I/O pool, as that can block. If the path is no local folder, it
        // is looked up within the current provider below.
        auto probing = onIoPool([typed] { return LocalFileInfo::isFolder(typed); });
        const bool isLocalFolder = co_await probing;
        if (!pane)
            co_return;
        if (isLocalFolder) {
            auto switching = switchToLocal(standardizedPath(typed));
            co_await switching;
            co_return;
        }
    }
    auto navigating = navigate(typed);
    co_await navigating;
}

QCoro::Task<> PaneNavigator::enter(int index)
{
    const QList<FileItem>& rows = m_parts.rows.filteredItems();
    if (index < 0 || index >= rows.size())
        co_return;
    // Copied, because moving the pane filters and reloads the list that the reference points into.
    const FileItem row = rows.at(index);
    // Tested before isDirectory(), so that the parent entry takes goUp() with its archive handling
    // and selection of the folder left. A row that is neither does nothing here.
    if (row.isParentDirectoryEntry()) {
        auto goingUp = goUp();
        co_await goingUp;
    } else if (row.isDirectory()) {
        auto navigating = navigate(row.path());
        co_await navigating;
    }
}
