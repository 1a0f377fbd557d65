/*
 * Keeps the palette's built-in commands in one fixed table and derives the rest from it: the
 * lookup from action id to command, and the palette items with their current keys. An action id
 * leaves here in an item and comes back through command() when that item is chosen. Key texts come
 * from the shortcut store or, for commands without a keyboard action, from the main menu's fixed
 * keys.
 */
#include "Quillmast/model/palette/PaletteCommandTable.h"

#include "Quillmast/model/commands/CommandTable.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/menu/MainMenuLayout.h"
#include "Quillmast/model/palette/QuickOpenItem.h"

#include <QHash>

namespace {

using C = CommandId;

// Searches the menus depth first and returns the first fixed key found for the command. An entry
// with the command but no fixed key does not end the search, so a later entry may still supply
// one.
std::optional<QKeyCombination> fixedMenuKey(const QList<MenuEntry>& entries, CommandId command)
{
    for (const MenuEntry& entry : entries) {
        if (entry.isSubmenu()) {
            if (const auto key = fixedMenuKey(entry.children, command))
                return key;
        } else if (entry.command == command && entry.fixedKey) {
            return entry.fixedKey;
        }
    }
    return std::nullopt;
}

}  // namespace

// Built at the first call and kept until the program ends, so the returned reference stays valid.
// The order here is the order of items(). Action ids must differ from each other: the lookup in
// command() would keep only the later of two equal ones, and the item ids made from them would
// clash.
const QList<PaletteCommandTable::Row>& PaletteCommandTable::rows()
{
    static const QList<Row> rows{
        {QStringLiteral("Copy"), QStringLiteral("copy"), C::copyToPane},
        {QStringLiteral("Move"), QStringLiteral("move"), C::moveToPane},
        {QStringLiteral("New Folder"), QStringLiteral("mkdir"), C::makeDirectory},
        {QStringLiteral("Delete"), QStringLiteral("delete"), C::deleteFiles},
        {QStringLiteral("Rename"), QStringLiteral("rename"), C::rename},
        {QStringLiteral("Refresh"), QStringLiteral("refresh"), C::refresh},
        {QStringLiteral("Toggle Hidden Files"), QStringLiteral("toggleHidden"), C::toggleHidden},
        {QStringLiteral("New Tab"), QStringLiteral("newTab"), C::newTab},
        {QStringLiteral("Close Tab"), QStringLiteral("closeTab"), C::closeTab},
        {QStringLiteral("Go to Parent"), QStringLiteral("goUp"), C::goParent},
        {QStringLiteral("Go Back"), QStringLiteral("goBack"), C::goBack},
        {QStringLiteral("Go Forward"), QStringLiteral("goForward"), C::goForward},
        {QStringLiteral("Show Bookmarks"), QStringLiteral("bookmarks"), C::bookmarks},
        {QStringLiteral("Add Bookmark"), QStringLiteral("addBookmark"), C::addBookmark},
        {QStringLiteral("Go to Path"), QStringLiteral("goToPath"), C::goTo},
        {QStringLiteral("Quick Look"), QStringLiteral("quickLook"), C::quickLook},
        {QStringLiteral("File Info"), QStringLiteral("fileInfo"), C::fileInfo},
        {QStringLiteral("Batch Rename"), QStringLiteral("batchRename"), C::batchRename},
        {QStringLiteral("Toggle Terminal"), QStringLiteral("toggleTerminal"), C::toggleTerminal},
        {QStringLiteral("Select All"), QStringLiteral("selectAll"), C::selectAll},
        {QStringLiteral("Invert Selection"), QStringLiteral("invertSelection"), C::invertSelection},
        // These two toggle, whatever their titles say.
        {QStringLiteral("Show Sidebar"), QStringLiteral("toggleSidebar"), C::toggleSidebar},
        {QStringLiteral("Show Preview"), QStringLiteral("togglePreview"), C::togglePreview},
        {QStringLiteral("Sync Browsing"), QStringLiteral("syncBrowsing"), C::toggleSyncBrowsing},
        {QStringLiteral("Full Search"), QStringLiteral("fullSearch"), C::fullSearch},
        {QStringLiteral("Git Status Panel"), QStringLiteral("gitPanel"), C::gitPanel},
        {QStringLiteral("Git Stage"), QStringLiteral("gitStage"), C::gitStage},
        {QStringLiteral("Git Unstage"), QStringLiteral("gitUnstage"), C::gitUnstage},
        {QStringLiteral("Git Show Diff"), QStringLiteral("gitDiff"), C::gitShowDiff},
        {QStringLiteral("Git Commit"), QStringLiteral("gitCommit"), C::gitCommit},
        {QStringLiteral("Connect to SFTP"), QStringLiteral("connectSFTP"), C::sftpConnect},
        {QStringLiteral("Create Archive"), QStringLiteral("createArchive"), C::createArchive},
        {QStringLiteral("Extract Archive"), QStringLiteral("extractArchive"), C::extractArchive},
        {QStringLiteral("Open in External Terminal"), QStringLiteral("openInTerminal"),
         C::openInExternalTerminal},
        {QStringLiteral("Copy Path"), QStringLiteral("copyPath"), C::copyPathToClipboard},
    };
    return rows;
}

// The hash is filled from rows() once, at the first call, so a new row needs no second entry here.
// Ids are compared exactly, with case: "goUp" is found, "goup" is not.
std::optional<CommandId> PaletteCommandTable::command(const QString& action)
{
    static const QHash<QString, CommandId> byAction = [] {
        QHash<QString, CommandId> index;
        for (const Row& row : rows())
            index.insert(row.action, row.command);
        return index;
    }();
    const auto found = byAction.constFind(action);
    return found == byAction.cend() ? std::nullopt : std::optional<CommandId>(*found);
}

std::optional<QString> PaletteCommandTable::shortcutText(CommandId command,
                                                         const KeyboardShortcutSettings& shortcuts)
{
    // A command with a keyboard action is settled here, even when the store holds no shortcut for
    // it. The menu is not asked then, so a shortcut the user has removed does not come back as a
    // fixed key.
    if (const std::optional<KeyboardAction> action = CommandTable::keyboardAction(command)) {
        const std::optional<CustomKeyboardShortcut> primary = shortcuts.primaryShortcut(*action);
        return primary ? std::optional<QString>(primary->displayString()) : std::nullopt;
    }
    // Built once and reused, since items() comes through here for each row that has no keyboard
    // action.
    static const QList<MenuEntry> menus = MainMenuLayout::menus({});
    const std::optional<QKeyCombination> key = fixedMenuKey(menus, command);
    if (!key)
        return std::nullopt;
    // Converted to the type the store uses, so that fixed keys and the user's own are written
    // alike. A key with no such form gives no text.
    const auto chord = CustomKeyboardShortcut::fromQtKey(key->key(), key->keyboardModifiers());
    return chord ? std::optional<QString>(chord->displayString()) : std::nullopt;
}

// Made anew at each call, so the texts follow the shortcut store as it is at that moment; items
// made earlier keep their old keys.
QList<QuickOpenItem> PaletteCommandTable::items(const KeyboardShortcutSettings& shortcuts)
{
    QList<QuickOpenItem> items;
    for (const Row& row : rows()) {
        QuickOpenItem item;
        // The prefix sets these ids apart from the "tree_" ids of folder entries: the row "copy"
        // gets the id "cmd_copy".
        item.id = QStringLiteral("cmd_") + row.action;
        item.title = row.title;
        item.shortcut = shortcutText(row.command, shortcuts);
        // The key text doubles as the subtitle, which is empty for a command without a key.
        item.subtitle = item.shortcut.value_or(QString());
        item.iconName = QStringLiteral("system-run");
        item.type = QuickOpenItem::Type::command;
        item.category = QStringLiteral("Commands");
        // Without the prefix, since this is the text that command() looks up.
        item.action = row.action;
        items.append(item);
    }
    return items;
}
