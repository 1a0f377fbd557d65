/*
 * Combines two pane signals: a path change only raises a flag, and the next finished load uses up
 * that flag and decides whether the path is recorded.
 */
#include "Quillmast/model/sidebar/RecentFolderRecorder.h"

#include "Quillmast/model/pane/PaneLoadState.h"
#include "Quillmast/model/pane/PaneLocation.h"

RecentFolderRecorder::RecentFolderRecorder(const PaneLocation& location, const PaneLoadState& load,
                                           std::function<void(const QString&)> record, QObject* parent)
    : QObject(parent)
    , m_location(location)
    , m_load(load)
    , m_record(std::move(record))
{
    connect(&m_location, &PaneLocation::currentPathChanged, this, [this] { m_pathChanged = true; });
    connect(&m_load, &PaneLoadState::isLoadingChanged, this, &RecentFolderRecorder::onLoadingChanged);
}

void RecentFolderRecorder::onLoadingChanged()
{
    if (m_load.isLoading() || !m_pathChanged)
        return;
    // Cleared before the checks, so a failed load uses up the navigation and a later successful
    // refresh records nothing.
    m_pathChanged = false;
    if (m_load.error() || !m_location.isLocalProvider() || m_load.virtualPath().has_value())
        return;
    m_record(m_location.currentPath());
}
