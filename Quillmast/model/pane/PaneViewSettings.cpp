#include "Quillmast/model/pane/PaneViewSettings.h"

#include "Quillmast/model/pane/PaneDefaults.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/pane/PerFolderSettingsStore.h"
#include "Quillmast/model/pane/ViewDefaults.h"
#include "TessalCore/platform/UserDefaults.h"

namespace {

const QString kShowHiddenFiles = QStringLiteral("showHiddenFiles");

}  // namespace

PaneViewSettings::PaneViewSettings(PaneManager& pane, UserDefaults& defaults, PaneDefaults& paneDefaults,
                                   PerFolderSettingsStore& store)
    : m_pane(pane)
    , m_defaults(defaults)
    , m_paneDefaults(paneDefaults)
    , m_store(store)
{
}

void PaneViewSettings::setRestoringPerFolder(bool restoring)
{
    if (m_isRestoringPerFolder == restoring)
        return;
    m_isRestoringPerFolder = restoring;
    Q_EMIT isRestoringPerFolderChanged();
}

void PaneViewSettings::saveViewSettingsAsDefaults()
{
    const ViewDefaults defaults{toRaw(m_pane.sortKey()), toRaw(m_pane.sortOrder()), toRaw(m_pane.viewMode()),
                                m_pane.showHiddenFiles()};
    defaults.save(m_defaults);
    for (const PaneSide side : {PaneSide::left, PaneSide::right}) {
        m_paneDefaults.setSort(side, m_pane.sortKey(), m_pane.sortOrder());
        m_paneDefaults.setViewMode(side, m_pane.viewMode());
    }
    m_defaults.set(kShowHiddenFiles, defaults.showHiddenFiles);
}

void PaneViewSettings::restoreDefaultViewSettings()
{
    apply(ViewDefaults::effective(m_defaults));
    m_store.removeEntry(m_pane.currentPath());
}

void PaneViewSettings::apply(const ViewDefaults& defaults)
{
    const SortKey key = sortKeyFromRaw(defaults.sortKey).value_or(m_pane.sortKey());
    const SortOrder order = sortOrderFromRaw(defaults.sortOrder).value_or(m_pane.sortOrder());
    m_pane.setSort(key, order);
    const std::optional<ViewMode> mode = viewModeFromRaw(defaults.viewMode);
    if (mode && *mode != m_pane.viewMode())
        m_pane.setViewMode(*mode);
    if (defaults.showHiddenFiles != m_pane.showHiddenFiles())
        m_pane.setShowHiddenFiles(defaults.showHiddenFiles);
}

void PaneViewSettings::applyPerFolderSettingsIfEnabled()
{
    if (!m_store.isEnabled())
        return;
    const std::optional<PerFolderSettingsStore::Entry> entry = m_store.entry(m_pane.currentPath());
    if (!entry) {
        if (const std::optional<ViewDefaults> saved = ViewDefaults::saved(m_defaults))
            restoring([&] { apply(*saved); });
        return;
    }
    restoring([&] {
        // A folder remembers its sort only as a whole pair.
        const auto key = entry->sortKey ? sortKeyFromRaw(*entry->sortKey) : std::nullopt;
        const auto order = entry->sortOrder ? sortOrderFromRaw(*entry->sortOrder) : std::nullopt;
        if (key && order)
            m_pane.setSort(*key, *order);
        const auto mode = entry->viewMode ? viewModeFromRaw(*entry->viewMode) : std::nullopt;
        if (mode && *mode != m_pane.viewMode())
            m_pane.setViewMode(*mode);
        if (entry->showHiddenFiles && *entry->showHiddenFiles != m_pane.showHiddenFiles())
            m_pane.setShowHiddenFiles(*entry->showHiddenFiles);
    });
}

void PaneViewSettings::persistSort()
{
    if (m_isRestoringPerFolder)
        return;
    m_paneDefaults.setSort(m_pane.side(), m_pane.sortKey(), m_pane.sortOrder());
    if (m_store.isEnabled())
        m_store.setSort(toRaw(m_pane.sortKey()), toRaw(m_pane.sortOrder()), m_pane.currentPath());
}

void PaneViewSettings::persistViewMode()
{
    if (m_isRestoringPerFolder)
        return;
    m_paneDefaults.setViewMode(m_pane.side(), m_pane.viewMode());
    if (m_store.isEnabled())
        m_store.setViewMode(toRaw(m_pane.viewMode()), m_pane.currentPath());
}

void PaneViewSettings::rememberHiddenFiles()
{
    if (!m_isRestoringPerFolder && m_store.isEnabled())
        m_store.setHidden(m_pane.showHiddenFiles(), m_pane.currentPath());
}
