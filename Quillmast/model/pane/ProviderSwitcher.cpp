#include "Quillmast/model/pane/ProviderSwitcher.h"

#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/connections/StoredCredential.h"
#include "Quillmast/model/pane/PaneGroup.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/pane/PaneVirtualListing.h"
#include "Quillmast/model/pane/RefreshTask.h"
#include "TessalCore/core/TessalProvider.h"

#include <QPointer>

ProviderSwitcher::ProviderSwitcher(PaneManager& pane, PaneGroup& group, PaneVirtualListing& virtualListing)
    : m_pane(pane)
    , m_group(group)
    , m_virtualListing(virtualListing)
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
    QPointer<PaneManager> pane(&m_pane);
    m_virtualListing.leaveWithoutRefresh();
    if (!isArchive(provider.get()))
        dropArchiveFrames();

    const std::optional<Tab> active = pane->activeTab();
    if (active) {
        const bool wasPending = pane->forgetPendingConnection(active->id);
        const ProviderRef old = pane->providers().value(active->id);
        if (disconnectOld && !wasPending && old && old != provider) {
            auto disconnecting = disconnectIfUnheld(old, active->id);
            co_await disconnecting;
            if (!pane)
                co_return;
        }
    }

    if (provider->traits().isLocalDisk)
        credential.reset();
    pane->showProvider(provider, initialPath, credential);
    const RefreshTaskRef refresh = pane->startRefresh();
    auto finished = refresh->waitUntilFinished();
    co_await finished;
}

QCoro::Task<> ProviderSwitcher::enterNestedArchive(std::shared_ptr<TessalProvider> archive, QString innerName,
                                                   QString tempDir)
{
    m_archiveStack.append(ArchiveFrame{m_pane.provider(), m_pane.currentPath(), innerName, tempDir});
    Q_EMIT archiveStackChanged();
    auto switching = switchProvider(std::move(archive), QStringLiteral("/"), std::nullopt, false);
    co_await switching;
}

bool ProviderSwitcher::holdsForAnyTab(const TessalProvider* provider,
                                      const std::optional<QUuid>& except) const
{
    const ProviderMap& providers = m_pane.providers();
    for (auto it = providers.cbegin(); it != providers.cend(); ++it) {
        if (it.value().get() == provider && it.key() != except)
            return true;
    }
    return false;
}

QCoro::Task<> ProviderSwitcher::disconnectIfUnheld(std::shared_ptr<TessalProvider> provider,
                                                   std::optional<QUuid> except)
{
    if (holdsForAnyTab(provider.get(), except) || m_group.isHeldByOtherPane(&m_pane, provider.get()))
        co_return;
    auto disconnecting = onIoPool([provider] { provider->disconnect(); });
    co_await disconnecting;
}
