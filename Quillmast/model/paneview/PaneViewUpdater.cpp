#include "Quillmast/model/paneview/PaneViewUpdater.h"

#include "Quillmast/model/pane/PaneManager.h"

PaneViewUpdater::PaneViewUpdater(PaneManager& pane, QObject* parent)
    : QObject(parent)
{
    const auto full = [this] { scheduleViewUpdate(true); };
    const auto rows = [this] { scheduleViewUpdate(false); };
    for (const auto signal :
         {&PaneManager::filteredItemsChanged, &PaneManager::currentPathChanged,
          &PaneManager::isLoadingChanged, &PaneManager::tabsChanged, &PaneManager::activeTabIndexChanged,
          &PaneManager::gitSnapshotChanged, &PaneManager::flatViewModeChanged, &PaneManager::viewModeChanged,
          &PaneManager::errorChanged, &PaneManager::sortKeyChanged, &PaneManager::sortOrderChanged})
        connect(&pane, signal, this, full);
    connect(&pane, &PaneManager::cursorIndexChanged, this, rows);
    connect(&pane, &PaneManager::selectedIndicesChanged, this, rows);
}

void PaneViewUpdater::scheduleViewUpdate(bool full)
{
    if (full)
        m_pendingFullReload = true;
    if (m_viewUpdateScheduled)
        return;
    m_viewUpdateScheduled = true;
    QMetaObject::invokeMethod(this, &PaneViewUpdater::runPass, Qt::QueuedConnection);
}

void PaneViewUpdater::runPass()
{
    m_viewUpdateScheduled = false;
    const bool full = m_pendingFullReload;
    m_pendingFullReload = false;
    if (full)
        Q_EMIT fullReloadDue();
    else
        Q_EMIT rowRefreshDue();
}
