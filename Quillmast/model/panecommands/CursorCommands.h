#pragma once

#include <QString>

class CommandRegistry;
class MainViewCommands;
class UserDefaults;

// The commands of the active pane's cursor and view, which keys run: moving
// and paging the cursor, visual mode, scrolling the view, stepping through
// filter matches, and Enter on the cursor item. GUI thread only.
class CursorCommands
{
public:
    static inline const QString openArchivesAsFoldersKey = QStringLiteral("openArchivesAsFolders");
    // Rows moved by Page Up and Page Down.
    static constexpr int pageSize = 20;

    // Registers the commands on registry, acting on view's active pane.
    static void registerOn(CommandRegistry& registry, MainViewCommands& view, const UserDefaults& defaults);

private:
    static void registerMovement(CommandRegistry& registry, MainViewCommands& view);
    static void registerScrolling(CommandRegistry& registry, MainViewCommands& view);
    static void registerSelectionAndFilter(CommandRegistry& registry, MainViewCommands& view);
    static void enterItem(MainViewCommands& view, const UserDefaults& defaults);
};
