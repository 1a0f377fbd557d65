/*
 * Routes a menu command through a chain of switches until one recognises it. perform handles the
 * settings commands itself and hands the rest to performOnPanes, which tries its own cases, then
 * view settings, then navigation. True means that a switch claimed the command, not that anything
 * changed; false leaves the command to the caller. List text changes are written to the user
 * defaults and announced by a notification, while the pane commands work on the active pane, apart
 * from those that address the window or both panes.
 */
#include "Quillmast/model/menu/MenuActions.h"

#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/core/NotificationCenter.h"
#include "TessalCore/platform/UserDefaults.h"

#include <algorithm>

// Both references are kept, so the defaults and the notification center must outlive this object.
MenuActions::MenuActions(UserDefaults& defaults, NotificationCenter& notifications)
    : m_defaults(defaults)
    , m_notifications(notifications)
{
}

bool MenuActions::perform(MenuCommand command, const QString& representedObject, DualPaneController* window)
{
    // These four need no window, so they come before the null check below and work with no main
    // window open.
    switch (command) {
    case MenuCommand::increaseListText: changeListTextSize(1); return true;
    case MenuCommand::decreaseListText: changeListTextSize(-1); return true;
    case MenuCommand::resetListText: resetListText(); return true;
    case MenuCommand::toggleSizeBars: toggleSizeBars(); return true;
    default: break;
    }
    return window ? performOnPanes(command, representedObject, *window) : false;
}

void MenuActions::changeListTextSize(int step)
{
    // An absent size reads as 0 and so shares the test for stored values below 1: with nothing
    // stored, step 1 goes from 0 to 13 to 14.
    qint64 size = m_defaults.integer(listFontSizeKey).value_or(0);
    if (size < 1)
        size = defaultListFontSize;
    // Clamping follows the step: 18 plus 1 is cut back to 18, and a stored 5 minus 1 is raised to
    // 10.
    size = std::clamp<qint64>(size + step, minimumListFontSize, maximumListFontSize);
    m_defaults.set(listFontSizeKey, size);
    // Posted after the store, so that a listener reading the defaults finds the new size.
    m_notifications.post(listAppearanceChanged);
}

void MenuActions::resetListText()
{
    // With the key gone, the next changeListTextSize starts from the default again.
    m_defaults.remove(listFontSizeKey);
    m_notifications.post(listAppearanceChanged);
}

void MenuActions::toggleSizeBars()
{
    m_defaults.set(showSizeBarsKey, !m_defaults.boolForKey(showSizeBarsKey));
}

bool MenuActions::performOnPanes(MenuCommand command, const QString& representedObject,
                                 DualPaneController& window)
{
    PaneManager& pane = window.activePaneManager();
    switch (command) {
    case MenuCommand::newTab: pane.addTab(); return true;
    case MenuCommand::closeTab: pane.closeCurrentTab(); return true;
    case MenuCommand::refresh: pane.refresh(); return true;
    case MenuCommand::selectAll: pane.selectAll(); return true;
    case MenuCommand::invertSelection: pane.invertSelection(); return true;
    case MenuCommand::deselectAll: pane.deselectAll(); return true;
    case MenuCommand::toggleHiddenFiles: toggleHiddenFiles(window); return true;
    case MenuCommand::toggleSplitOrientation: window.toggleSplitOrientation(); return true;
    case MenuCommand::toggleSyncBrowsing: window.toggleSyncBrowsing(); return true;
    case MenuCommand::useViewSettingsAsDefaults: pane.saveViewSettingsAsDefaults(); return true;
    case MenuCommand::restoreDefaultViewSettings: pane.restoreDefaultViewSettings(); return true;
    default: break;
    }
    // The second call runs only when the first returned false, so a command is carried out once at
    // most.
    return performViewSetting(command, representedObject, pane) || performNavigation(command, pane);
}

bool MenuActions::performViewSetting(MenuCommand command, const QString& representedObject, PaneManager& pane)
{
    switch (command) {
    case MenuCommand::setViewModeList: pane.setViewMode(ViewMode::list); return true;
    case MenuCommand::setViewModeIcon: pane.setViewMode(ViewMode::icon); return true;
    case MenuCommand::setViewModeColumn: pane.setViewMode(ViewMode::column); return true;
    case MenuCommand::setViewModeColumnBrowser: pane.setViewMode(ViewMode::columnBrowser); return true;
    case MenuCommand::setSortAscending: pane.setSortOrder(SortOrder::ascending); return true;
    case MenuCommand::setSortDescending: pane.setSortOrder(SortOrder::descending); return true;
    case MenuCommand::setFlatViewOff: pane.setFlatViewMode(FlatViewMode::off); return true;
    case MenuCommand::setFlatViewMixedNoFolders:
        pane.setFlatViewMode(FlatViewMode::mixedNoFolders);
        return true;
    case MenuCommand::setFlatViewMixed: pane.setFlatViewMode(FlatViewMode::mixed); return true;
    case MenuCommand::setSortKey:
        // Choosing the key already in use changes nothing, not even the order.
        if (const std::optional<SortKey> key = sortKeyFromRaw(representedObject);
            key && *key != pane.sortKey())
            pane.setSort(*key, SortOrder::ascending);
        // A raw value that names no sort key leaves the pane as it is, yet the command still
        // counts as handled.
        return true;
    case MenuCommand::setGroupBy:
        if (const std::optional<GroupBy> groupBy = groupByFromRaw(representedObject))
            pane.setGroupBy(*groupBy);
        return true;
    default: return false;
    }
}

bool MenuActions::performNavigation(MenuCommand command, PaneManager& pane)
{
    // Each starts its navigation and returns; the pane reports its own failures.
    switch (command) {
    case MenuCommand::goBack: pane.goBack(); return true;
    case MenuCommand::goForward: pane.goForward(); return true;
    case MenuCommand::goUp: pane.goUp(); return true;
    case MenuCommand::goHome: pane.goHome(); return true;
    case MenuCommand::goRoot: pane.goToRoot(); return true;
    case MenuCommand::goVolumes: pane.goToVolumes(); return true;
    default: return false;
    }
}

void MenuActions::toggleHiddenFiles(DualPaneController& window)
{
    // One switch for both panes, taken from the active one.
    const bool show = !window.activePaneManager().showHiddenFiles();
    // The new state was read once, before either pane changes. If the active pane shows hidden
    // files and the other does not, both end up hiding them.
    window.leftPaneManager().setShowHiddenFiles(show);
    window.rightPaneManager().setShowHiddenFiles(show);
}
