#pragma once

#include "TessalCore/core/FileItem.h"

#include <QString>

#include <iosfwd>
#include <optional>

// One entry of the Quick Open palette. The type says what choosing it
// reports: a command's action, a bookmark's or recent folder's path, or a
// file's record.
struct QuickOpenItem
{
    enum class Type { command, bookmark, recentFolder, file };

    QString id;
    QString title;
    QString subtitle;
    // A theme icon name; empty when the row shows the icon of its path.
    QString iconName;
    Type type = Type::command;
    QString category;

    // command: the action id ("copy", "plugin:<id>\n<command>").
    QString action;
    // command: the key shown beside it.
    std::optional<QString> shortcut;
    // bookmark, recentFolder.
    QString path;
    // file.
    FileItem item;

    bool isCommand() const { return type == Type::command; }
};

void PrintTo(const QuickOpenItem& item, std::ostream* os);
