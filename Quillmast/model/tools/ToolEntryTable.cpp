/*
 * Maps a tool command to the fixed row saying what it takes from the panes and how they follow up.
 * Lookups scan one shared constant table, so a command without a row is answered with null rather
 * than a default.
 */
#include "Quillmast/model/tools/ToolEntryTable.h"

const QList<ToolEntry>& ToolEntryTable::rows()
{
    // Built on the first call and kept until the program ends. rowFor() hands out pointers into
    // this list, which stay valid because it is const.
    static const QList<ToolEntry> table{
        {CommandId::showFolderSync, ToolInput::bothFolders, PaneFollowUp::refreshLeftThenRight, {}},
        {CommandId::showSplitFile, ToolInput::cursorFile, PaneFollowUp::refreshActive,
         QStringLiteral("Split")},
        {CommandId::showCombineFiles, ToolInput::cursorItem, PaneFollowUp::refreshActive,
         QStringLiteral("Combine")},
        {CommandId::showWorkspaces, ToolInput::nothing, PaneFollowUp::restoreBoth, {}},
        {CommandId::bookmarks, ToolInput::activeFolder, PaneFollowUp::navigateActiveOrOther, {}},
        {CommandId::addBookmark, ToolInput::activeFolder, PaneFollowUp::none, {}},
        {CommandId::gitPanel, ToolInput::localFolder, PaneFollowUp::none, {}},
        {CommandId::showDiskUsageAnalyzer, ToolInput::activeFolder, PaneFollowUp::showLocalFolder, {}},
        {CommandId::showProcessViewer, ToolInput::nothing, PaneFollowUp::none, {}},
        {CommandId::deleteSelectedApp, ToolInput::selectedLocalItems, PaneFollowUp::refreshActive, {}},
    };
    return table;
}

const ToolEntry* ToolEntryTable::rowFor(CommandId command)
{
    for (const ToolEntry& row : rows()) {
        if (row.command == command)
            return &row;
    }
    return nullptr;
}
