#include "Quillmast/model/pane/ProviderSwitcher.h"

#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/connections/StoredCredential.h"
#include "Quillmast/model/pane/PaneGroup.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/pane/PaneVirtualListing.h"
#include "Quillmast/model/pane/RefreshTask.h"
#include "TessalCore/archive/RARProvider.h"
#include "TessalCore/archive/TarArchiveProvider.h"
#include "TessalCore/archive/ZIPProvider.h"
#include "TessalCore/local/LocalProvider.h"

#include <QPointer>

#include <typeinfo>

ProviderSwitcher::ProviderSwitcher(PaneManager& pane)
    : m_pane(pane)
{
}

bool ProviderSwitcher::isArchive(const TessalProvider* provider)
{
    if (!provider)
        return false;
    const std::type_info& type = typeid(*provider);
    return type == typeid(ZIPProvider) || type == typeid(RARProvider) || type == typeid(TarArchiveProvider);
}

std::optional<ArchiveFrame> ProviderSwitcher::popArchiveFrame()
{
    if (m_archiveStack.isEmpty())
        return std::nullopt;
    return m_archiveStack.takeLast();
}

void ProviderSwitcher::dropArchiveFrames()
{
    for (const ArchiveFrame& frame : std::as_const(m_archiveStack))
        ArchiveFrame::removeTempDir(frame.tempDir);
    m_archiveStack.clear();
}

QCoro::Task<> ProviderSwitcher::switchProvider(std::shared_ptr<TessalProvider> provider, QString initialPath,
                                               std::optional<StoredCredential> credential, bool disconnectOld)
{
    QPointer<PaneManager> pane(&m_pane);
    pane->m_virtualListing->leaveWithoutRefresh();
    if (!isArchive(provider.get()))
        dropArchiveFrames();

    const std::optional<Tab> active = pane->activeTab();
    if (active) {
        const bool wasPending = pane->m_pendingConnections.remove(active->id) > 0;
        const ProviderRef old = pane->m_providers.value(active->id);
        if (disconnectOld && !wasPending && old && old != provider) {
            auto disconnecting = pane->disconnectIfUnheld(old, active->id);
            co_await disconnecting;
            if (!pane)
                co_return;
        }
    }

    const TessalProvider& shown = *provider;
    if (typeid(shown) == typeid(LocalProvider))
        credential.reset();
    // The tab may have gone while the old provider closed.
    const std::optional<Tab> tab = pane->activeTab();
    if (tab) {
        pane->m_providers.insert(tab->id, provider);
        Q_EMIT pane->providersChanged();
        pane->m_credentials.insert(tab->id, credential);
    }
    pane->setProvider(provider);
    pane->setActiveCredential(credential);
    pane->resetHistory(initialPath);
    pane->setCurrentPath(initialPath);
    pane->updateActiveTab();
    pane->persistTabs();

    pane->setFilterText(QString());
    pane->setSelectedIndices({});
    pane->setCursorIndex(0);
    pane->cancelBackgroundSort();
    pane->setItems({});
    pane->setTotalSize(0);
    pane->setGitSnapshot(std::nullopt);
    pane->applySortAndFilter();
    const RefreshTaskRef refresh = pane->startRefresh();
    auto finished = refresh->waitUntilFinished();
    co_await finished;
}

QCoro::Task<> ProviderSwitcher::enterNestedArchive(std::shared_ptr<TessalProvider> archive, QString innerName,
                                                   QString tempDir)
{
    m_archiveStack.append(ArchiveFrame{m_pane.provider(), m_pane.currentPath(), innerName, tempDir});
    auto switching = switchProvider(std::move(archive), QStringLiteral("/"), std::nullopt, false);
    co_await switching;
}

bool ProviderSwitcher::holdsForAnyTab(const TessalProvider* provider,
                                      const std::optional<QUuid>& except) const
{
    for (auto it = m_pane.m_providers.cbegin(); it != m_pane.m_providers.cend(); ++it) {
        if (it.value().get() == provider && it.key() != except)
            return true;
    }
    return false;
}

QCoro::Task<> ProviderSwitcher::disconnectIfUnheld(std::shared_ptr<TessalProvider> provider,
                                                   std::optional<QUuid> except)
{
    if (holdsForAnyTab(provider.get(), except) || m_pane.m_group->isHeldByOtherPane(&m_pane, provider.get()))
        co_return;
    auto disconnecting = onIoPool([provider] { provider->disconnect(); });
    co_await disconnecting;
}
