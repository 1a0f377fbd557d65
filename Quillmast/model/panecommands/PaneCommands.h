#pragma once

class CommandRegistry;
class DualPaneController;
class PaneManager;
struct CommandContext;

// The commands that need nothing but a window's two pane models: selection,
// tabs, navigation and the view settings of the active pane, hidden files
// and the arrangement of both. Each acts on the pane active when it runs;
// navigation starts its task and returns, and the pane reports its own
// failures. GUI thread only.
class PaneCommands
{
public:
    // Registers the commands on registry, acting on panes.
    static void registerOn(CommandRegistry& registry, DualPaneController& panes);

private:
    static void registerSelectionAndTabs(CommandRegistry& registry, DualPaneController& panes);
    static void registerNavigation(CommandRegistry& registry, DualPaneController& panes);
    static void registerViewSettings(CommandRegistry& registry, DualPaneController& panes);
    static void setSortKey(PaneManager& pane, const CommandContext& context);
    static void setGroupBy(PaneManager& pane, const CommandContext& context);
    static void toggleHiddenFiles(DualPaneController& panes);
};
