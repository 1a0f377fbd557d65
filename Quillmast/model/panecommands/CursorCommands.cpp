/*
 * Fills a command registry with handlers that move the active pane's cursor, scroll the view,
 * change the selection and open the cursor item. The handlers keep references to the view, and
 * some to the registry or the settings, so those objects must outlive them. The pane is looked up
 * when a command runs, so one registration serves whichever pane is active at that moment. Cursor
 * commands go to the pane, scrolling goes to the view itself, and Enter lets EnterItemRule choose
 * the step.
 */
#include "Quillmast/model/panecommands/CursorCommands.h"

#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/keyboard/dispatch/EnterItemRule.h"
#include "Quillmast/model/keyboard/dispatch/MainViewCommands.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/platform/UserDefaults.h"

#include <algorithm>

namespace {

using C = CommandId;

// The cursor rows of the view's visible rows: top, middle and bottom, all 0
// when none is visible.
struct VisibleCursorRows
{
    int top = 0;
    int middle = 0;
    int bottom = 0;

    explicit VisibleCursorRows(const VisibleRows& rows)
    {
        // Without this return, a length of 0 would put bottom one row above the top.
        if (rows.length < 1)
            return;
        top = rows.location;
        bottom = rows.location + rows.length - 1;
        // Rows 10 to 14 give 12. With an even count the division rounds down: rows 10 to 13 give
        // 11, the upper of the two middle rows.
        middle = (top + bottom) / 2;
    }
};

// The wrapper drops the command context, so a command that needs it, such as a move that can
// extend the selection, is added to the registry directly. run is moved into the handler because
// it is called long after this function has returned.
void onPane(CommandRegistry& registry, MainViewCommands& view, CommandId command,
            std::function<void(PaneManager&)> run)
{
    registry.add(command, [&view, run = std::move(run)](const CommandContext&) {
        run(view.panes().activePaneManager());
    });
}

void moveInVisualMode(PaneManager& pane, int step)
{
    // Never below row 0, even in an empty folder.
    const int last = std::max(int(pane.filteredItems().size()) - 1, 0);
    // The step stops at either end instead of wrapping: with 5 rows and the cursor on 4, a step of
    // 1 gives 5, which is clamped back to 4.
    pane.setCursorIndex(std::clamp(pane.cursorIndex() + step, 0, last));
    // Must follow the move, since the selection is updated to the row where the cursor now stands.
    pane.updateVisualSelection(pane.cursorIndex());
}

void registerVerticalMove(CommandRegistry& registry, MainViewCommands& view, CommandId command, int step)
{
    // Visual mode decides first: while it is on, the selection follows the cursor and
    // context.extending is not looked at.
    registry.add(command, [&view, step](const CommandContext& context) {
        PaneManager& pane = view.panes().activePaneManager();
        if (pane.isVisualMode())
            moveInVisualMode(pane, step);
        else
            pane.moveCursor(step, context.extending);
    });
}

}  // namespace

void CursorCommands::registerOn(CommandRegistry& registry, MainViewCommands& view,
                                const UserDefaults& defaults)
{
    registerMovement(registry, view);
    registerScrolling(registry, view);
    registerSelectionAndFilter(registry, view);
    registry.add(C::enterItem, [&view, &defaults](const CommandContext&) { enterItem(view, defaults); });
}

void CursorCommands::registerMovement(CommandRegistry& registry, MainViewCommands& view)
{
    registerVerticalMove(registry, view, C::moveUp, -1);
    registerVerticalMove(registry, view, C::moveDown, 1);
    onPane(registry, view, C::pageUp, [](PaneManager& pane) { pane.moveCursorPageUp(pageSize); });
    onPane(registry, view, C::pageDown, [](PaneManager& pane) { pane.moveCursorPageDown(pageSize); });
    onPane(registry, view, C::jumpToTop, [](PaneManager& pane) { pane.setCursorIndex(0); });
    onPane(registry, view, C::jumpToBottom, [](PaneManager& pane) { pane.moveCursorToEnd(); });
    // The visible rows are read when the key is pressed, so the three jumps follow the current
    // scroll position. With no row visible they go to row 0.
    onPane(registry, view, C::jumpToVisibleTop,
           [&view](PaneManager& pane) { pane.moveCursorTo(VisibleCursorRows(view.visibleRows()).top); });
    onPane(registry, view, C::jumpToVisibleMiddle,
           [&view](PaneManager& pane) { pane.moveCursorTo(VisibleCursorRows(view.visibleRows()).middle); });
    onPane(registry, view, C::jumpToVisibleBottom,
           [&view](PaneManager& pane) { pane.moveCursorTo(VisibleCursorRows(view.visibleRows()).bottom); });
}

void CursorCommands::registerScrolling(CommandRegistry& registry, MainViewCommands& view)
{
    registry.add(C::scrollCursorToCenter, [&view](const CommandContext&) { view.scrollCursorToCenter(); });
    registry.add(C::scrollCursorToTop, [&view](const CommandContext&) { view.scrollCursorToTop(); });
    registry.add(C::scrollCursorToBottom, [&view](const CommandContext&) { view.scrollCursorToBottom(); });
    registry.add(C::scrollLineDown, [&view](const CommandContext&) { view.scrollByLines(1); });
    registry.add(C::scrollLineUp, [&view](const CommandContext&) { view.scrollByLines(-1); });
}

void CursorCommands::registerSelectionAndFilter(CommandRegistry& registry, MainViewCommands& view)
{
    onPane(registry, view, C::visualMode, [](PaneManager& pane) { pane.toggleVisualMode(); });
    onPane(registry, view, C::toggleSelect, [](PaneManager& pane) {
        // Toggles before moving, so the row under the cursor is the one that changes and repeated
        // presses work down the list.
        pane.toggleSelection(pane.cursorIndex());
        pane.moveCursor(1, false);
    });
    // Without a filter to step through, the keys open the quick filter.
    const auto filterMatch = [&registry, &view](CommandId command, void (PaneManager::*step)()) {
        // step is copied because filterMatch's parameters are gone by the time the command runs.
        // The registry is captured so that the handler can run another command by its id.
        registry.add(command, [&registry, &view, step](const CommandContext&) {
            PaneManager& pane = view.panes().activePaneManager();
            if (pane.filterText().isEmpty())
                registry.run(C::quickFilter);
            else
                (pane.*step)();
        });
    };
    filterMatch(C::previousFilterMatch, &PaneManager::previousFilterMatch);
    filterMatch(C::nextFilterMatch, &PaneManager::nextFilterMatch);
}

// Works on the pane active at the press; what opens a file starts its task.
void CursorCommands::enterItem(MainViewCommands& view, const UserDefaults& defaults)
{
    PaneManager& pane = view.panes().activePaneManager();
    const int row = pane.cursorIndex();
    // Also covers an empty list, where row 0 is already past the end.
    if (row < 0 || row >= pane.filteredItems().size())
        return;
    // A copy rather than a reference into the list, so the item stays valid if opening it changes
    // the pane's rows.
    const FileItem item = pane.filteredItems().at(row);
    // Archives open as folders unless the setting says otherwise.
    const bool archivesAsFolders = defaults.boolValue(openArchivesAsFoldersKey).value_or(true);
    // The view can refuse an opening, and Enter then does nothing. Going up and entering a folder
    // skip this check and go straight to the pane.
    const auto open = [&](ItemOpening opening) {
        if (view.canOpen(opening))
            view.open(opening, item, pane);
    };
    switch (EnterItemRule::step(item, archivesAsFolders)) {
    case EnterStep::goUp: pane.goUp(); break;
    case EnterStep::openFolder: pane.navigate(item.path()); break;
    case EnterStep::openArchive: open(ItemOpening::openArchive); break;
    case EnterStep::extractArchive: open(ItemOpening::extractArchive); break;
    case EnterStep::openWithDefaultApp: open(ItemOpening::openWithDefaultApp); break;
    }
}
