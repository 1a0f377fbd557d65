/*
 * Applies changes of sort, view mode and hidden files to the pane and then stores them, reading
 * the values back from the pane's own state. A folder change runs the other way: stored settings
 * go through the same setters, with m_isRestoringPerFolder set so that the persist methods return
 * early. A second flag, m_isSettingSortPair, joins a change of key and order into one sort.
 */
#include "Quillmast/model/pane/PaneViewSettings.h"

#include "Quillmast/model/pane/PaneDefaults.h"
#include "Quillmast/model/pane/PaneListingOptions.h"
#include "Quillmast/model/pane/PaneLocation.h"
#include "Quillmast/model/pane/PaneRefresher.h"
#include "Quillmast/model/pane/PaneRowState.h"
#include "Quillmast/model/pane/PerFolderSettingsStore.h"
#include "Quillmast/model/pane/ViewDefaults.h"
#include "TessalCore/platform/UserDefaults.h"

PaneViewSettings::PaneViewSettings(PaneSide side, Parts parts, UserDefaults& defaults,
                                   PaneDefaults& paneDefaults, PerFolderSettingsStore& store)
    : m_side(side)
    , m_parts(parts)
    , m_defaults(defaults)
    , m_paneDefaults(paneDefaults)
    , m_store(store)
{
}

void PaneViewSettings::setCurrentPath(const QString& path)
{
    // The location already holds the new path when the settings are applied, and the store is
    // looked up by that path.
    if (m_parts.location.setCurrentPath(path))
        applyPerFolderSettingsIfEnabled();
}

void PaneViewSettings::setSortKey(SortKey key)
{
    m_parts.rows.setSortKey(key);
    onSortSettingStored();
}

void PaneViewSettings::setSortOrder(SortOrder order)
{
    m_parts.rows.setSortOrder(order);
    onSortSettingStored();
}

void PaneViewSettings::setSort(SortKey key, SortOrder order)
{
    PaneRowState& rows = m_parts.rows;
    if (key == rows.sortKey() && order == rows.sortOrder())
        return;
    // The flag holds back the sort inside both setters, so the rows are sorted once, by the
    // finished pair. Both setters still persist: the first write holds the new key with the old
    // order, and the second corrects it.
    m_isSettingSortPair = true;
    setSortKey(key);
    setSortOrder(order);
    m_isSettingSortPair = false;
    rows.applySortChange();
}

void PaneViewSettings::onSortSettingStored()
{
    persistSort();
    if (!m_isSettingSortPair)
        m_parts.rows.applySortChange();
}

void PaneViewSettings::setViewMode(ViewMode mode)
{
    PaneRowState& rows = m_parts.rows;
    if (!rows.setViewMode(mode))
        return;
    persistViewMode();
    // Headers appear only in list view, so the rows depend on the view mode only while grouping is
    // on.
    if (rows.groupBy() != GroupBy::none)
        rows.applySortAndFilter();
}

void PaneViewSettings::setShowHiddenFiles(bool show)
{
    m_parts.options.setShowHiddenFiles(show);
    // Only the folder's entry is written here; unlike sort and view mode, this setting does not go
    // to the per-side keys.
    rememberHiddenFiles();
    m_parts.refresher.start();
}

void PaneViewSettings::setRestoringPerFolder(bool restoring)
{
    // A nested restoring call finds the flag already set, so the signal is sent only at the
    // outermost start and end.
    if (m_isRestoringPerFolder == restoring)
        return;
    m_isRestoringPerFolder = restoring;
    Q_EMIT isRestoringPerFolderChanged();
}

void PaneViewSettings::saveViewSettingsAsDefaults()
{
    const ViewDefaults defaults{toRaw(m_parts.rows.sortKey()), toRaw(m_parts.rows.sortOrder()),
                                toRaw(m_parts.rows.viewMode()), m_parts.options.showHiddenFiles()};
    defaults.save(m_defaults);
    for (const PaneSide side : {PaneSide::left, PaneSide::right}) {
        m_paneDefaults.setSort(side, m_parts.rows.sortKey(), m_parts.rows.sortOrder());
        m_paneDefaults.setViewMode(side, m_parts.rows.viewMode());
    }
    m_defaults.set(PaneDefaults::showHiddenFilesKey, defaults.showHiddenFiles);
}

void PaneViewSettings::restoreDefaultViewSettings()
{
    // The order matters: with per-folder memory on, applying the defaults may itself write an
    // entry for this folder, and removing it last clears that too.
    apply(ViewDefaults::effective(m_defaults));
    m_store.removeEntry(m_parts.location.currentPath());
}

void PaneViewSettings::apply(const ViewDefaults& defaults)
{
    // A raw value that names no case falls back to the pane's current one, so setSort changes only
    // the half that was understood.
    const SortKey key = sortKeyFromRaw(defaults.sortKey).value_or(m_parts.rows.sortKey());
    const SortOrder order = sortOrderFromRaw(defaults.sortOrder).value_or(m_parts.rows.sortOrder());
    setSort(key, order);
    const std::optional<ViewMode> mode = viewModeFromRaw(defaults.viewMode);
    if (mode && *mode != m_parts.rows.viewMode())
        setViewMode(*mode);
    if (defaults.showHiddenFiles != m_parts.options.showHiddenFiles())
        setShowHiddenFiles(defaults.showHiddenFiles);
}

void PaneViewSettings::applyPerFolderSettingsIfEnabled()
{
    if (!m_store.isEnabled())
        return;
    const std::optional<PerFolderSettingsStore::Entry> entry = m_store.entry(m_parts.location.currentPath());
    // With neither an entry nor saved defaults, the pane keeps the settings it had in the previous
    // folder.
    if (!entry) {
        if (const std::optional<ViewDefaults> saved = ViewDefaults::saved(m_defaults))
            restoring([&] { apply(*saved); });
        return;
    }
    // Without this guard, merely entering a folder would write its remembered sort and view mode
    // to the side's own keys.
    restoring([&] {
        // A folder remembers its sort only as a whole pair.
        const auto key = entry->sortKey ? sortKeyFromRaw(*entry->sortKey) : std::nullopt;
        const auto order = entry->sortOrder ? sortOrderFromRaw(*entry->sortOrder) : std::nullopt;
        // An entry with a key but no readable order leaves the current sort alone.
        if (key && order)
            setSort(*key, *order);
        const auto mode = entry->viewMode ? viewModeFromRaw(*entry->viewMode) : std::nullopt;
        if (mode && *mode != m_parts.rows.viewMode())
            setViewMode(*mode);
        // Compared first because setShowHiddenFiles lists the folder again even when the value is
        // the same.
        if (entry->showHiddenFiles && *entry->showHiddenFiles != m_parts.options.showHiddenFiles())
            setShowHiddenFiles(*entry->showHiddenFiles);
    });
}

void PaneViewSettings::persistSort()
{
    if (m_isRestoringPerFolder)
        return;
    // The side's key is written in any case, the folder's entry only while per-folder memory is
    // on.
    m_paneDefaults.setSort(m_side, m_parts.rows.sortKey(), m_parts.rows.sortOrder());
    if (m_store.isEnabled())
        m_store.setSort(toRaw(m_parts.rows.sortKey()), toRaw(m_parts.rows.sortOrder()),
                        m_parts.location.currentPath());
}

void PaneViewSettings::persistViewMode()
{
    if (m_isRestoringPerFolder)
        return;
    m_paneDefaults.setViewMode(m_side, m_parts.rows.viewMode());
    if (m_store.isEnabled())
        m_store.setViewMode(toRaw(m_parts.rows.viewMode()), m_parts.location.currentPath());
}

void PaneViewSettings::rememberHiddenFiles()
{
    if (!m_isRestoringPerFolder && m_store.isEnabled())
        m_store.setHidden(m_parts.options.showHiddenFiles(), m_parts.location.currentPath());
}
