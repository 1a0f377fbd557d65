/*
 * Puts another provider into the pane's active tab and settles what becomes of the replaced one.
 * switchProvider() ends any virtual listing, may wait for the old provider to disconnect, then
 * shows the new one and waits for its listing. adoptProvider() shows the new one first, lists
 * nothing and does not wait for the disconnect. Both go through showProvider(), and both drop the
 * stack of archive frames with their temporary folders unless the new provider is an archive too.
 */
#include "Quillmast/model/pane/ProviderSwitcher.h"

#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/connections/StoredCredential.h"
#include "Quillmast/model/pane/PaneGroup.h"
#include "Quillmast/model/pane/PaneLocation.h"
#include "Quillmast/model/pane/PaneRefresher.h"
#include "Quillmast/model/pane/PaneRowState.h"
#include "Quillmast/model/pane/PaneViewSettings.h"
#include "Quillmast/model/pane/PaneVirtualListing.h"
#include "Quillmast/model/pane/RefreshTask.h"
#include "TessalCore/core/TessalProvider.h"

#include <QPointer>

ProviderSwitcher::ProviderSwitcher(QObject& pane, Parts parts, PersistTabs persistTabs)
    : m_pane(pane)
    , m_parts(parts)
    , m_persistTabs(std::move(persistTabs))
{
}

bool ProviderSwitcher::isArchive(const TessalProvider* provider)
{
    return ProviderTraits::of(provider).isArchive;
}

std::optional<ArchiveFrame> ProviderSwitcher::popArchiveFrame()
{
    if (m_archiveStack.isEmpty())
        return std::nullopt;
    // Unlike dropArchiveFrames(), this leaves the frame's temporary folder in place; it passes to
    // the caller with the frame.
    ArchiveFrame frame = m_archiveStack.takeLast();
    Q_EMIT archiveStackChanged();
    return frame;
}

void ProviderSwitcher::dropArchiveFrames()
{
    for (const ArchiveFrame& frame : std::as_const(m_archiveStack))
        ArchiveFrame::removeTempDir(frame.tempDir);
    if (m_archiveStack.isEmpty())
        return;
    m_archiveStack.clear();
    Q_EMIT archiveStackChanged();
}

QCoro::Task<> ProviderSwitcher::switchProvider(std::shared_ptr<TessalProvider> provider, QString initialPath,
                                               std::optional<StoredCredential> credential, bool disconnectOld)
{
    // The pane may go while the old provider disconnects, so this is checked after that wait,
    // before any member is used again.
    QPointer<QObject> pane(&m_pane);
    PaneLocation& location = m_parts.location;
    m_parts.virtualListing.leaveWithoutRefresh();
    if (!isArchive(provider.get()))
        dropArchiveFrames();

    const std::optional<Tab> active = location.activeTab();
    if (active) {
        const bool wasPending = location.forgetPendingConnection(active->id);
        const std::shared_ptr<TessalProvider> old = location.providers().value(active->id);
        // Switching to the provider already in the tab must not disconnect it, as it is about to
        // be shown again.
        if (disconnectOld && !wasPending && old && old != provider) {
            // The active tab still records the old provider at this point, so it is left out of
            // the check; otherwise it would count as a holder and nothing would ever be
            // disconnected. If a second tab has the same provider, that tab still keeps it
            // connected.
            auto disconnecting = disconnectIfUnheld(old, active->id);
            co_await disconnecting;
            if (!pane)
                co_return;
        }
    }

    // A credential passed along with a local disk is not recorded for the tab.
    if (provider->traits().isLocalDisk)
        credential.reset();
    showProvider(provider, initialPath, credential);
    const std::shared_ptr<RefreshTask> refresh = m_parts.refresher.start();
    auto finished = refresh->waitUntilFinished();
    co_await finished;
}

void ProviderSwitcher::showProvider(std::shared_ptr<TessalProvider> provider, const QString& path,
                                    std::optional<StoredCredential> credential)
{
    PaneLocation& location = m_parts.location;
    // The tab may have gone while the old provider closed.
    if (const std::optional<Tab> tab = location.activeTab())
        location.assignTab(tab->id, provider, credential);
    // The moves come after assignTab(), which needs both values too.
    location.setProvider(std::move(provider));
    location.setActiveCredential(std::move(credential));
    location.resetHistory(path);
    m_parts.viewSettings.setCurrentPath(path);
    location.updateActiveTab();
    // Runs once provider, credential, history and path are all set, so the tabs are not written
    // halfway through the change.
    m_persistTabs();

    PaneRowState& rows = m_parts.rows;
    rows.filterBy(QString());
    rows.setSelectedIndices({});
    rows.setCursorIndex(0);
    rows.clearListing();
}

void ProviderSwitcher::adoptProvider(std::shared_ptr<TessalProvider> provider, const QString& path,
                                     std::optional<StoredCredential> credential)
{
    PaneLocation& location = m_parts.location;
    const std::shared_ptr<TessalProvider> old = location.provider();
    // Nothing at all changes in this case: history, rows and archive frames stay.
    if (provider == old)
        return;
    if (!isArchive(provider.get()))
        dropArchiveFrames();
    const std::optional<Tab> active = location.activeTab();
    // A tab still waiting for its saved connection holds only a placeholder.
    const bool wasPending = active && location.forgetPendingConnection(active->id);
    showProvider(std::move(provider), path, std::move(credential));
    // Not awaited: a QCoro task starts when called and runs on by itself. No tab needs to be
    // excepted, because showProvider() has already given the active tab its new provider.
    if (old && !wasPending)
        disconnectIfUnheld(old, std::nullopt);
}

QCoro::Task<> ProviderSwitcher::enterNestedArchive(std::shared_ptr<TessalProvider> archive, QString innerName,
                                                   QString tempDir)
{
    const PaneLocation& location = m_parts.location;
    // Records the provider and path being left, so it must come before the switch replaces them.
    m_archiveStack.append(ArchiveFrame{location.provider(), location.currentPath(), innerName, tempDir});
    Q_EMIT archiveStackChanged();
    // The old provider stays connected because the new frame holds it for the way back. The frame
    // survives the switch only because the provider entered is an archive.
    auto switching = switchProvider(std::move(archive), QStringLiteral("/"), std::nullopt, false);
    co_await switching;
}

bool ProviderSwitcher::holdsForAnyTab(const TessalProvider* provider,
                                      const std::optional<QUuid>& except) const
{
    const auto& providers = m_parts.location.providers();
    for (auto it = providers.cbegin(); it != providers.cend(); ++it) {
        // With except empty, no key equals it, so every tab counts.
        if (it.value().get() == provider && it.key() != except)
            return true;
    }
    return false;
}

QCoro::Task<> ProviderSwitcher::disconnectIfUnheld(std::shared_ptr<TessalProvider> provider,
                                                   std::optional<QUuid> except)
{
    if (holdsForAnyTab(provider.get(), except) || m_parts.group.isHeldByOtherPane(&m_pane, provider.get()))
        co_return;
    // The holders are checked before the work goes to the pool. The lambda's copy of the pointer
    // keeps the provider alive until disconnect() returns, even if nothing else holds it by then.
    auto disconnecting = onIoPool([provider] { provider->disconnect(); });
    co_await disconnecting;
}
