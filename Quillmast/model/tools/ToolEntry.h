#pragma once

#include "Quillmast/model/commands/CommandId.h"

#include <QString>

// What a tool takes from the panes when it opens.
enum class ToolInput {
    // Nothing: the tool needs no folder.
    nothing,
    // The left pane's folder, then the right one's, whichever is active.
    bothFolders,
    activeFolder,
    // The active pane's folder when the pane lists the local disk; the
    // command is unavailable for any other pane, whose path names no local folder.
    localFolder,
    // The active pane's cursor item, whatever it is; none beeps.
    cursorItem,
    // The cursor item when it is a file: none, a folder or the parent entry beeps.
    cursorFile,
    // The active pane's selected items, or the items a command's argument
    // names (ToolEntryPoints::itemsArgument). None on a pane that is not the
    // local disk itself, whose paths must not be read as local ones.
    selectedLocalItems,
};

// What the panes do with a tool's report.
enum class PaneFollowUp {
    none,
    // The left pane, then the right one, each waited for.
    refreshLeftThenRight,
    // The pane active when the report comes.
    refreshActive,
    // The report's path, in the active pane or, when it asks, the other one.
    navigateActiveOrOther,
    // The report's two locations, the left pane first.
    restoreBoth,
    // The report's local folder in the active pane, which moves to the local
    // disk when it shows a server: a local path means nothing there.
    showLocalFolder,
};

// One row of the main window's tool entry table.
struct ToolEntry
{
    CommandId command;
    ToolInput input;
    PaneFollowUp followUp;
    // "Split" or "Combine": the tool works on the local disk only, and a
    // pane elsewhere gets the notice with this word. Empty for any pane.
    QString localOnlyAction;
};
