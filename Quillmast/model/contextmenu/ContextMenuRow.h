#pragma once

#include "Quillmast/model/commands/CommandId.h"
#include "TessalCore/core/FileItem.h"

#include <QKeyCombination>
#include <QList>
#include <QString>
#include <QStringList>

#include <iosfwd>
#include <optional>

// One row of a pane's item context menu as data: an item that runs a
// command with its argument, a separator, a submenu, or one of the two
// submenus the view fills itself.
struct ContextMenuRow
{
    enum class Kind {
        command,
        separator,
        submenu,
        // The applications that open the single file, filled when it opens.
        openWith,
        // The tags of the chosen items, shown on and off.
        tags,
    };

    Kind kind = Kind::command;
    QString title;
    std::optional<CommandId> command;
    // Shown beside the title; the menu's own keys, not the window's bindings.
    std::optional<QKeyCombination> key;
    // What the command acts on beyond the active pane's selection.
    QString argument;
    // The items handed to a command that acts on what the menu saw, not on
    // the selection when it runs.
    QList<FileItem> items;
    QList<ContextMenuRow> children;
};

// "Title", "---" for a separator and "Title >" for a submenu, one per row,
// nested rows indented; what tests compare.
QStringList outline(const QList<ContextMenuRow>& rows);

void PrintTo(const ContextMenuRow& row, std::ostream* os);
