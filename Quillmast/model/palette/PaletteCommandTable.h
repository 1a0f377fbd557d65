#pragma once

#include "Quillmast/model/commands/CommandId.h"

#include <QList>
#include <QString>

#include <optional>

class KeyboardShortcutSettings;
struct QuickOpenItem;

// The built-in commands the palette offers, in the order it lists them, each
// with the palette's own title and action id and the command it runs.
class PaletteCommandTable
{
public:
    struct Row
    {
        QString title;
        // The action id the palette reports ("copy", "goUp").
        QString action;
        CommandId command;
    };

    // The 35 rows.
    static const QList<Row>& rows();
    // The command of a built-in action id; none for any other text.
    static std::optional<CommandId> command(const QString& action);

    // The key that runs the command now, as the user reads it: the first
    // shortcut of its keyboard action in the shortcut store, or the fixed key
    // of its main-menu item for a command no key is bound to by the store.
    static std::optional<QString> shortcutText(CommandId command, const KeyboardShortcutSettings& shortcuts);

    // The palette entries of the rows, with the current keys.
    static QList<QuickOpenItem> items(const KeyboardShortcutSettings& shortcuts);
};
