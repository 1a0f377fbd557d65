/*
 * Translates between typed pane settings and the keys of a defaults store it only refers to.
 * Readers turn a stored raw value into its type and give nothing when it is absent or unknown;
 * writers store the raw form the readers expect. Startup mode, saved tabs and folder placement
 * have a second key to try before a fixed default. No value is kept here, so each call goes to the
 * store again.
 */
#include "Quillmast/model/pane/PaneDefaults.h"

#include "TessalCore/platform/UserDefaults.h"

namespace {

// Names ending in a dot are prefixes that perSideKey() completes with the side; the others are
// whole keys that both sides share.
const QString kStartupMode = QStringLiteral("startupMode.");
const QString kRestoreTabsOnLaunch = QStringLiteral("restoreTabsOnLaunch");
const QString kStartupCustomPath = QStringLiteral("startupCustomPath.");
const QString kSavedTabEntries = QStringLiteral("savedTabEntries.");
const QString kSavedTabs = QStringLiteral("savedTabs.");
const QString kSavedActiveTab = QStringLiteral("savedActiveTab.");
const QString kFolderSortPlacement = QStringLiteral("folderSortPlacement");
const QString kSortDirectoriesFirst = QStringLiteral("sortDirectoriesFirst");
const QString kRememberPerFolderSort = QStringLiteral("rememberPerFolderSort");
const QString kPaneSortKey = QStringLiteral("paneSortKey.");
const QString kPaneSortOrder = QStringLiteral("paneSortOrder.");
const QString kPaneGroupBy = QStringLiteral("paneGroupBy.");
const QString kPaneViewMode = QStringLiteral("paneViewMode.");

}  // namespace

PaneDefaults::PaneDefaults(UserDefaults& defaults)
    : m_defaults(defaults)
{
}

StartupMode PaneDefaults::startupMode(PaneSide side) const
{
    if (const auto raw = text(kStartupMode, side)) {
        // An unknown mode does not end the search: it falls through to the flag, just as a missing
        // one does.
        if (const auto mode = startupModeFromRaw(*raw))
            return *mode;
    }
    const std::optional<bool> restore = m_defaults.boolValue(kRestoreTabsOnLaunch);
    // Only a stored false gives home, as a missing flag counts as true.
    return restore.value_or(true) ? StartupMode::restore : StartupMode::home;
}

std::optional<QString> PaneDefaults::customStartupPath(PaneSide side) const
{
    return text(kStartupCustomPath, side);
}

QList<SavedTab> PaneDefaults::savedTabs(PaneSide side) const
{
    if (const auto json = m_defaults.data(perSideKey(kSavedTabEntries, side))) {
        // Only a failed decoding moves on to the path list; a list that decodes is the answer even
        // when it is empty.
        if (auto tabs = SavedTab::decodeList(*json))
            return *tabs;
    }
    const QString pathsKey = perSideKey(kSavedTabs, side);
    // toList() gives no sign of failure, so the stored kind is checked before the conversion.
    if (m_defaults.typeOf(pathsKey) != UserDefaults::StoredType::array)
        return {};
    QList<SavedTab> tabs;
    for (const QVariant& path : m_defaults.value(pathsKey).toList()) {
        // A list with anything but texts is not a list of paths.
        if (path.typeId() != QMetaType::QString)
            return {};
        // A path from this list stands for a tab without a connection, matching what
        // setSavedTabs() writes there.
        tabs.append(SavedTab{path.toString(), std::nullopt});
    }
    return tabs;
}

std::optional<qint64> PaneDefaults::savedActiveTab(PaneSide side) const
{
    // The index comes back as stored, without a check against the number of saved tabs.
    return m_defaults.integer(perSideKey(kSavedActiveTab, side));
}

void PaneDefaults::setSavedTabs(PaneSide side, const QList<SavedTab>& tabs, qint64 activeIndex)
{
    m_defaults.set(perSideKey(kSavedTabEntries, side), SavedTab::encodeList(tabs));
    // The index counts within the full entry list, tabs with a connection included.
    m_defaults.set(perSideKey(kSavedActiveTab, side), activeIndex);
    QVariantList paths;
    for (const SavedTab& tab : tabs) {
        // With tabs A, B and C where only B has a connection, this list gets A and C while the
        // entry list keeps all three.
        if (!tab.connection)
            paths.append(tab.path);
    }
    m_defaults.set(perSideKey(kSavedTabs, side), paths);
}

FolderPlacement PaneDefaults::folderPlacement() const
{
    if (const auto raw = m_defaults.string(kFolderSortPlacement)) {
        if (const auto placement = folderPlacementFromRaw(*raw))
            return *placement;
    }
    // The test is whether a flag is stored, not its value: a stored false means mixed, while no
    // flag at all goes on to top.
    if (const auto directoriesFirst = m_defaults.boolValue(kSortDirectoriesFirst))
        return *directoriesFirst ? FolderPlacement::top : FolderPlacement::mixed;
    return FolderPlacement::top;
}

bool PaneDefaults::showHiddenFiles() const
{
    return m_defaults.boolForKey(PaneDefaults::showHiddenFilesKey);
}

bool PaneDefaults::rememberPerFolderSort() const
{
    return m_defaults.boolForKey(kRememberPerFolderSort);
}

std::optional<SortKey> PaneDefaults::sortKey(PaneSide side) const
{
    const auto raw = text(kPaneSortKey, side);
    return raw ? sortKeyFromRaw(*raw) : std::nullopt;
}

std::optional<SortOrder> PaneDefaults::sortOrder(PaneSide side) const
{
    const auto raw = text(kPaneSortOrder, side);
    return raw ? sortOrderFromRaw(*raw) : std::nullopt;
}

std::optional<GroupBy> PaneDefaults::groupBy(PaneSide side) const
{
    const auto raw = text(kPaneGroupBy, side);
    return raw ? groupByFromRaw(*raw) : std::nullopt;
}

std::optional<ViewMode> PaneDefaults::viewMode(PaneSide side) const
{
    const auto raw = m_defaults.integer(perSideKey(kPaneViewMode, side));
    // The view mode is stored as an integer, unlike the sort and grouping, which are read as text.
    return raw ? viewModeFromRaw(*raw) : std::nullopt;
}

void PaneDefaults::setSort(PaneSide side, SortKey key, SortOrder order)
{
    // Key and order are separate entries and are read back separately, so either can be absent
    // without the other.
    m_defaults.set(perSideKey(kPaneSortKey, side), toRaw(key));
    m_defaults.set(perSideKey(kPaneSortOrder, side), toRaw(order));
}

void PaneDefaults::setGroupBy(PaneSide side, GroupBy groupBy)
{
    m_defaults.set(perSideKey(kPaneGroupBy, side), toRaw(groupBy));
}

void PaneDefaults::setViewMode(PaneSide side, ViewMode mode)
{
    m_defaults.set(perSideKey(kPaneViewMode, side), toRaw(mode));
}

std::optional<QString> PaneDefaults::text(const QString& prefix, PaneSide side) const
{
    return m_defaults.string(perSideKey(prefix, side));
}
