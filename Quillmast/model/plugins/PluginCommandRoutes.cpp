/*
 * Registers two handlers that carry a window command into the plug-in manager. The palette's
 * handler splits its argument into two ids and gathers the items from the active pane when it
 * runs; the menu's handler passes on the argument and items it was given.
 */
#include "Quillmast/model/plugins/PluginCommandRoutes.h"

#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/palette/PaletteActions.h"
#include "Quillmast/model/pane/PaneRowState.h"
#include "Quillmast/model/plugins/PluginManager.h"
#include "Quillmast/model/window/DualPaneController.h"

#include <QPointer>

namespace {

QList<FileItem> commandItems(const PaneRowState& pane)
{
    QList<FileItem> items = pane.selectedItems();
    if (items.isEmpty()) {
        // The parent-directory entry is never handed over as a cursor item, so the list can stay
        // empty.
        if (const std::optional<FileItem> cursor = pane.cursorItem();
            cursor && !cursor->isParentDirectoryEntry())
            items.append(*cursor);
    }
    return items;
}

}  // namespace

namespace PluginCommandRoutes {

void registerOn(CommandRegistry& commands, DualPaneController& panes, PluginManager& plugins)
{
    // The handlers may outlive the manager; the pointer then turns null and they do nothing. The
    // panes are held by plain reference and must outlive the first handler.
    QPointer<PluginManager> manager(&plugins);
    commands.add(CommandId::runPluginCommand, [&panes, manager](const CommandContext& context) {
        const auto action = PaletteActions::pluginAction(context.argument);
        if (!action || !manager)
            return;
        manager->executeCommand(action->second, action->first, commandItems(panes.activeRows()));
    });
    commands.add(CommandId::runPluginMenuItem, [manager](const CommandContext& context) {
        if (manager)
            manager->executeContextMenuAction(context.argument, context.items);
    });
}

}  // namespace PluginCommandRoutes
