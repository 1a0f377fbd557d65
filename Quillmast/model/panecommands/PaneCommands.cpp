/*
 * Binds command ids to calls on a window's two pane models. Most handlers go through onActivePane,
 * which looks up the active pane at each run, while those that concern both panes or need the
 * command's argument are added to the registry directly. The handlers keep a reference to the
 * controller, so it must outlive them. Sort key and grouping arrive as a raw argument, which is
 * turned into a value first and ignored when it matches none.
 */
#include "Quillmast/model/panecommands/PaneCommands.h"

#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/window/DualPaneController.h"

namespace {

using C = CommandId;

// Registers a command that acts on the active pane alone.
void onActivePane(CommandRegistry& registry, DualPaneController& panes, CommandId command,
                  std::function<void(PaneManager&)> run)
{
    // run is moved into the handler, which is called long after this function has returned. The
    // context is not passed on, so a command that reads its argument cannot be registered this
    // way.
    registry.add(command,
                 [&panes, run = std::move(run)](const CommandContext&) { run(panes.activePaneManager()); });
}

}  // namespace

void PaneCommands::registerOn(CommandRegistry& registry, DualPaneController& panes)
{
    // The three groups register different ids, so their order does not matter.
    registerSelectionAndTabs(registry, panes);
    registerNavigation(registry, panes);
    registerViewSettings(registry, panes);
}

void PaneCommands::registerSelectionAndTabs(CommandRegistry& registry, DualPaneController& panes)
{
    onActivePane(registry, panes, C::selectAll, [](PaneManager& pane) { pane.selectAll(); });
    onActivePane(registry, panes, C::invertSelection, [](PaneManager& pane) { pane.invertSelection(); });
    onActivePane(registry, panes, C::deselectAll, [](PaneManager& pane) { pane.deselectAll(); });
    // Leaves the filter text alone: Escape first undoes a selection.
    onActivePane(registry, panes, C::clearFilter, [](PaneManager& pane) {
        // One press undoes one thing: in visual mode it only leaves that mode, and the next press
        // clears the selection.
        if (pane.isVisualMode())
            pane.exitVisualMode();
        else
            pane.deselectAll();
    });
    onActivePane(registry, panes, C::newTab, [](PaneManager& pane) { pane.addTab(); });
    onActivePane(registry, panes, C::closeTab, [](PaneManager& pane) { pane.closeCurrentTab(); });
    onActivePane(registry, panes, C::nextTab, [](PaneManager& pane) { pane.nextTab(); });
    onActivePane(registry, panes, C::previousTab, [](PaneManager& pane) { pane.previousTab(); });
    // Goes to the controller because which pane is active is its state, not a pane's.
    registry.add(C::switchPane, [&panes](const CommandContext&) { panes.toggleActivePane(); });
}

void PaneCommands::registerNavigation(CommandRegistry& registry, DualPaneController& panes)
{
    // The same call that Enter makes for its goUp step in CursorCommands.
    onActivePane(registry, panes, C::goParent, [](PaneManager& pane) { pane.goUp(); });
    onActivePane(registry, panes, C::goHome, [](PaneManager& pane) { pane.goHome(); });
    onActivePane(registry, panes, C::goRoot, [](PaneManager& pane) { pane.goToRoot(); });
    onActivePane(registry, panes, C::goVolumes, [](PaneManager& pane) { pane.goToVolumes(); });
    onActivePane(registry, panes, C::goBack, [](PaneManager& pane) { pane.goBack(); });
    onActivePane(registry, panes, C::goForward, [](PaneManager& pane) { pane.goForward(); });
    // Both start their navigations and return; each pane shows its own outcome.
    registry.add(C::swapPanes, [&panes](const CommandContext&) { panes.swapPanes(); });
    registry.add(C::syncPanes, [&panes](const CommandContext&) { panes.syncPanes(); });
    // The listing reconnects a dropped server connection by itself.
    onActivePane(registry, panes, C::refresh, [](PaneManager& pane) { pane.refresh(); });
}

void PaneCommands::registerViewSettings(CommandRegistry& registry, DualPaneController& panes)
{
    // The helper may capture by reference because it is used only within this function. The
    // handler it registers lives on, so it must copy mode; a reference to that parameter would
    // dangle.
    const auto viewMode = [&](CommandId command, ViewMode mode) {
        onActivePane(registry, panes, command, [mode](PaneManager& pane) { pane.setViewMode(mode); });
    };
    viewMode(C::setViewModeList, ViewMode::list);
    viewMode(C::setViewModeIcon, ViewMode::icon);
    viewMode(C::setViewModeColumn, ViewMode::column);
    viewMode(C::setViewModeColumnBrowser, ViewMode::columnBrowser);
    // Follows the same pattern as viewMode, with mode copied into the handler for the same reason.
    const auto flatView = [&](CommandId command, FlatViewMode mode) {
        onActivePane(registry, panes, command, [mode](PaneManager& pane) { pane.setFlatViewMode(mode); });
    };
    flatView(C::setFlatViewOff, FlatViewMode::off);
    flatView(C::setFlatViewMixedNoFolders, FlatViewMode::mixedNoFolders);
    flatView(C::setFlatViewMixed, FlatViewMode::mixed);
    // The two order commands set the direction without naming a sort key, while setSortKey sets
    // both at once.
    onActivePane(registry, panes, C::setSortAscending,
                 [](PaneManager& pane) { pane.setSortOrder(SortOrder::ascending); });
    onActivePane(registry, panes, C::setSortDescending,
                 [](PaneManager& pane) { pane.setSortOrder(SortOrder::descending); });
    // Registered directly because the chosen key comes in context.argument; the grouping command
    // below does the same.
    registry.add(C::setSortKey,
                 [&panes](const CommandContext& context) { setSortKey(panes.activePaneManager(), context); });
    registry.add(C::setGroupBy,
                 [&panes](const CommandContext& context) { setGroupBy(panes.activePaneManager(), context); });
    onActivePane(registry, panes, C::useViewSettingsAsDefaults,
                 [](PaneManager& pane) { pane.saveViewSettingsAsDefaults(); });
    onActivePane(registry, panes, C::restoreDefaultViewSettings,
                 [](PaneManager& pane) { pane.restoreDefaultViewSettings(); });
    // Takes the whole controller, since it reads one pane and writes both.
    registry.add(C::toggleHidden, [&panes](const CommandContext&) { toggleHiddenFiles(panes); });
    registry.add(C::toggleSplit, [&panes](const CommandContext&) { panes.toggleSplitOrientation(); });
    registry.add(C::toggleSyncBrowsing, [&panes](const CommandContext&) { panes.toggleSyncBrowsing(); });
}

// An argument that names no sort key is ignored; testing key first also keeps an empty optional
// from being read. A different key starts ascending whatever the order was, so going from one key
// in descending order to another turns the order round.
void PaneCommands::setSortKey(PaneManager& pane, const CommandContext& context)
{
    // Choosing the key already in use changes nothing, not even the order.
    if (const std::optional<SortKey> key = sortKeyFromRaw(context.argument); key && *key != pane.sortKey())
        pane.setSort(*key, SortOrder::ascending);
}

// An unknown argument leaves the grouping as it is. Unlike setSortKey, this does not compare with
// the current value, so choosing the same grouping sets it again.
void PaneCommands::setGroupBy(PaneManager& pane, const CommandContext& context)
{
    if (const std::optional<GroupBy> groupBy = groupByFromRaw(context.argument))
        pane.setGroupBy(*groupBy);
}

void PaneCommands::toggleHiddenFiles(DualPaneController& panes)
{
    // One switch for both panes, taken from the active one.
    const bool show = !panes.activePaneManager().showHiddenFiles();
    // show is worked out before either pane is written, so both get the same value. If the left
    // pane hides the files and the right one shows them, running this from the left shows them in
    // both, and from the right hides them in both.
    panes.leftPaneManager().setShowHiddenFiles(show);
    panes.rightPaneManager().setShowHiddenFiles(show);
}
