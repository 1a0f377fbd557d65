#pragma once

#include "Quillmast/model/pane/PaneRecords.h"
#include "Quillmast/model/pane/ViewMode.h"

#include <QObject>
#include <QScopeGuard>

class PaneDefaults;
class PaneListingOptions;
class PaneLocation;
class PaneRefresher;
class PaneRowState;
class PerFolderSettingsStore;
class UserDefaults;
struct ViewDefaults;

// Moves a pane's sort, view mode and hidden-items setting between the pane
// and where they are remembered: the per-side keys, the view defaults and
// the per-folder memory. While remembered settings are being applied
// nothing is written back. The pane's setters of these settings, with
// their follow-ups, live here. GUI thread only.
class PaneViewSettings : public QObject
{
    Q_OBJECT

public:
    struct Parts
    {
        PaneLocation& location;
        PaneRowState& rows;
        PaneListingOptions& options;
        // Lists the folder again when hidden files are shown or hidden.
        PaneRefresher& refresher;
    };

    PaneViewSettings(PaneSide side, Parts parts, UserDefaults& defaults, PaneDefaults& paneDefaults,
                     PerFolderSettingsStore& store);

    // The pane's folder becomes path; a new folder brings its remembered settings.
    void setCurrentPath(const QString& path);
    void setSortKey(SortKey key);
    void setSortOrder(SortOrder order);
    // Key and order as one change; nothing when both are current.
    void setSort(SortKey key, SortOrder order);
    void setViewMode(ViewMode mode);
    // Lists the folder again, changed or not.
    void setShowHiddenFiles(bool show);

    // The View menu's commands on this pane. Saving makes this pane's
    // settings the defaults of both sides at the next start and writes the
    // flag "showHiddenFiles"; the other pane keeps its settings now.
    void saveViewSettingsAsDefaults();
    // Applies the effective defaults as an ordinary change, then forgets
    // the current folder's entry, whether per-folder memory is on or not.
    void restoreDefaultViewSettings();
    // At the end of creation and whenever the shown folder changes: with
    // per-folder memory on, the folder's entry, else the saved defaults if
    // any, applied without writing them back.
    void applyPerFolderSettingsIfEnabled();

    // Follow-ups of the pane's setters.
    void persistSort();
    void persistViewMode();
    void rememberHiddenFiles();

    // Runs f with write-back suppressed.
    template <typename F> void restoring(F&& f)
    {
        const bool was = m_isRestoringPerFolder;
        setRestoringPerFolder(true);
        const auto reset = qScopeGuard([this, was] { setRestoringPerFolder(was); });
        f();
    }
    bool isRestoringPerFolder() const { return m_isRestoringPerFolder; }

Q_SIGNALS:
    void isRestoringPerFolderChanged();

private:
    void setRestoringPerFolder(bool restoring);
    // Each setting that names a case and differs from the pane's; the rest
    // stay as they are.
    void apply(const ViewDefaults& defaults);
    void onSortSettingStored();

    const PaneSide m_side;
    Parts m_parts;
    UserDefaults& m_defaults;
    PaneDefaults& m_paneDefaults;
    PerFolderSettingsStore& m_store;
    bool m_isRestoringPerFolder = false;
    bool m_isSettingSortPair = false;
};
