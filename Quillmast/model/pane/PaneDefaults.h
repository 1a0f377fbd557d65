#pragma once

#include "Quillmast/model/pane/PaneRecords.h"
#include "Quillmast/model/pane/SavedTab.h"
#include "Quillmast/model/pane/ViewMode.h"

class UserDefaults;

// The pane's settings in the user defaults: where a side starts, its saved
// tabs, and the per-side sort, grouping and view mode. Anything absent or of
// the wrong kind reads as nothing and falls back silently.
class PaneDefaults
{
public:
    // The setting under which both panes keep whether hidden files show.
    static inline const QString showHiddenFilesKey = QStringLiteral("showHiddenFiles");

    explicit PaneDefaults(UserDefaults& defaults);

    // "startupMode.<side>" when it is a mode's raw value; else the flag
    // "restoreTabsOnLaunch" (false: home); else restore.
    StartupMode startupMode(PaneSide side) const;
    // "startupCustomPath.<side>" as stored, untrimmed.
    std::optional<QString> customStartupPath(PaneSide side) const;
    // "savedTabEntries.<side>" as JSON; when missing or undecodable, one tab
    // per path of the text list "savedTabs.<side>"; else none.
    QList<SavedTab> savedTabs(PaneSide side) const;
    // "savedActiveTab.<side>", only when stored as an integer.
    std::optional<qint64> savedActiveTab(PaneSide side) const;
    // Writes all three saved-tab keys of the side; the text list holds the
    // paths of the tabs without a connection.
    void setSavedTabs(PaneSide side, const QList<SavedTab>& tabs, qint64 activeIndex);

    // "folderSortPlacement" when it is a raw value; else the flag
    // "sortDirectoriesFirst" (true: top, false: mixed); else top.
    FolderPlacement folderPlacement() const;
    bool showHiddenFiles() const;
    bool rememberPerFolderSort() const;

    std::optional<SortKey> sortKey(PaneSide side) const;
    std::optional<SortOrder> sortOrder(PaneSide side) const;
    std::optional<GroupBy> groupBy(PaneSide side) const;
    std::optional<ViewMode> viewMode(PaneSide side) const;

    void setSort(PaneSide side, SortKey key, SortOrder order);
    void setGroupBy(PaneSide side, GroupBy groupBy);
    void setViewMode(PaneSide side, ViewMode mode);

private:
    std::optional<QString> text(const QString& prefix, PaneSide side) const;

    UserDefaults& m_defaults;
};
