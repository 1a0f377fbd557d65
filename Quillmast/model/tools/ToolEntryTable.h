#pragma once

#include "Quillmast/model/tools/ToolEntry.h"

#include <QList>

// The tool commands of a main window, each with what it takes from the
// panes and how the panes follow its report. Full Search and Batch Rename
// keep entries of their own.
class ToolEntryTable
{
public:
    static const QList<ToolEntry>& rows();
    // The row of command; null when it is no tool command.
    static const ToolEntry* rowFor(CommandId command);
};
