#include "Quillmast/model/sidebar/RecentFolderRecorder.h"

#include "Quillmast/model/pane/PaneManager.h"

RecentFolderRecorder::RecentFolderRecorder(PaneManager& pane, std::function<void(const QString&)> record,
                                           QObject* parent)
    : QObject(parent)
    , m_pane(pane)
    , m_record(std::move(record))
{
    connect(&m_pane, &PaneManager::currentPathChanged, this, [this] { m_pathChanged = true; });
    connect(&m_pane, &PaneManager::isLoadingChanged, this, &RecentFolderRecorder::onLoadingChanged);
}

void RecentFolderRecorder::onLoadingChanged()
{
    if (m_pane.isLoading() || !m_pathChanged)
        return;
    m_pathChanged = false;
    if (m_pane.error() || !m_pane.isLocalProvider() || m_pane.isVirtualView())
        return;
    m_record(m_pane.currentPath());
}
