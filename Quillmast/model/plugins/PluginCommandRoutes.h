#pragma once

class CommandRegistry;
class DualPaneController;
class PluginManager;

// The window's two ways into plug-ins, through its registry:
// runPluginCommand takes the palette's "plugin:<plugin id>\n<command id>"
// and hands the command the active pane's selection, else its cursor item,
// else nothing; runPluginMenuItem takes a context-menu item's id and the
// items the menu acted on.
namespace PluginCommandRoutes {

void registerOn(CommandRegistry& commands, DualPaneController& panes, PluginManager& plugins);

}  // namespace PluginCommandRoutes
