/*
 * Builds the main menu as a tree of plain MenuEntry values and answers questions about such a
 * tree. Small helpers make an entry from its command's table row and adjust copies of it; the menu
 * functions nest these, and menus() gathers the top level. The sort, group, theme and connection
 * items are generated from lists. keyOrder() and find() return pointers into the caller's tree,
 * which must stay alive and unchanged while they are in use.
 */
#include "Quillmast/model/menu/MainMenuLayout.h"

#include "Quillmast/model/commands/CommandTable.h"
#include "Quillmast/model/connections/ConnectionKinds.h"
#include "Quillmast/model/pane/PaneRecords.h"

namespace {

using Cmd = CommandId;

// The command's item as its row describes it.
MenuEntry item(Cmd command)
{
    const CommandInfo& info = CommandTable::info(command);
    MenuEntry entry;
    entry.title = info.menuTitle;
    entry.command = command;
    entry.fixedKey = info.menuKey;
    // The command itself serves as the shortcut action. Rows that show no shortcut leave the field
    // at its default.
    if (info.menuShowsShortcut)
        entry.shortcutAction = command;
    entry.extraKeys = info.menuExtraKeys;
    return entry;
}

// A second item of a command whose first one holds its key.
MenuEntry withoutKey(MenuEntry entry)
{
    // entry is a copy, so the command's first item and its table row keep their key. Only fixedKey
    // is cleared; the other key fields stay.
    entry.fixedKey.reset();
    return entry;
}

// Allows a check mark without setting one; initiallyChecked is a separate field, which
// flatViewMenu() sets on its first item.
MenuEntry checkable(MenuEntry entry)
{
    entry.checkable = true;
    return entry;
}

// keyOrder() places flagged items by command. A new application item must also be listed in its
// applicationOrder, or it appears in neither of the two passes.
MenuEntry applicationItem(MenuEntry entry)
{
    entry.applicationItem = true;
    return entry;
}

MenuEntry separator()
{
    MenuEntry entry;
    entry.kind = MenuEntry::Kind::separator;
    return entry;
}

// The children come in by value and are moved on, so a caller that gives up its list, as goMenu()
// does, copies no entries.
MenuEntry submenu(const char* title, QList<MenuEntry> children)
{
    MenuEntry entry;
    entry.kind = MenuEntry::Kind::submenu;
    entry.title = QString::fromUtf8(title);
    entry.children = std::move(children);
    return entry;
}

// The order here is also the order in which keyOrder() meets the ordinary items, so moving one can
// change which entry comes first there.
MenuEntry fileMenu()
{
    return submenu("File",
                   {item(Cmd::newTab),
                    item(Cmd::closeTab),
                    separator(),
                    item(Cmd::newWindow),
                    item(Cmd::openFolder),
                    separator(),
                    item(Cmd::viewFile),
                    item(Cmd::editFile),
                    item(Cmd::copyToPane),
                    item(Cmd::moveToPane),
                    item(Cmd::makeDirectory),
                    item(Cmd::newFile),
                    item(Cmd::deleteFiles),
                    item(Cmd::deleteImmediately),
                    item(Cmd::putBack),
                    item(Cmd::emptyTrash),
                    separator(),
                    item(Cmd::rename),
                    separator(),
                    item(Cmd::copyToPaneAs),
                    item(Cmd::moveToPaneAs),
                    item(Cmd::duplicate),
                    item(Cmd::newFolderWithSelection),
                    item(Cmd::makeAlias),
                    item(Cmd::makeSymlink),
                    item(Cmd::makeSymlinkInOtherPane),
                    item(Cmd::copyShareLink),
                    separator(),
                    item(Cmd::showInFileManager),
                    item(Cmd::editTags),
                    separator(),
                    item(Cmd::createArchive),
                    separator(),
                    item(Cmd::refresh),
                    separator(),
                    applicationItem(item(Cmd::terminate))});
}

MenuEntry editMenu()
{
    return submenu("Edit",
                   {item(Cmd::selectAll), item(Cmd::invertSelection), item(Cmd::deselectAll),
                    item(Cmd::selectByPattern), item(Cmd::deselectByPattern), separator(),
                    item(Cmd::fileInfo), item(Cmd::compareFiles), separator(), item(Cmd::undo),
                    item(Cmd::redo), separator(), item(Cmd::cutToClipboard), item(Cmd::copyToClipboard),
                    item(Cmd::pasteFromClipboard), separator(), applicationItem(item(Cmd::showPreferences))});
}

MenuEntry viewModeMenu()
{
    return submenu("View Mode",
                   {checkable(item(Cmd::setViewModeList)), checkable(item(Cmd::setViewModeIcon)),
                    checkable(item(Cmd::setViewModeColumn)), checkable(item(Cmd::setViewModeColumnBrowser))});
}

MenuEntry sortByMenu()
{
    MenuEntry menu = submenu("Sort By", {});
    for (const SortKey sortKey : sortKeyMenuCases()) {
        // Every sort key shares the command setSortKey; representedObject, the raw key, tells the
        // items apart. The title from the table row is replaced by the key's own.
        MenuEntry entry = checkable(item(Cmd::setSortKey));
        entry.title = menuTitle(sortKey);
        entry.representedObject = toRaw(sortKey);
        menu.children.append(entry);
    }
    menu.children.append(separator());
    menu.children.append(checkable(item(Cmd::setSortAscending)));
    menu.children.append(checkable(item(Cmd::setSortDescending)));
    return menu;
}

MenuEntry groupByMenu()
{
    MenuEntry menu = submenu("Group By", {});
    for (const GroupBy groupBy : allGroupBys()) {
        MenuEntry entry = checkable(item(Cmd::setGroupBy));
        // The raw value is both title and payload, so changing it also changes what the menu
        // shows.
        entry.title = toRaw(groupBy);
        entry.representedObject = toRaw(groupBy);
        menu.children.append(entry);
        // Sets the ungrouped choice apart: none, A, B becomes none, separator, A, B.
        if (groupBy == GroupBy::none)
            menu.children.append(separator());
    }
    return menu;
}

MenuEntry flatViewMenu()
{
    // Exactly one of the three flat view items starts out checked, and it is this one.
    MenuEntry off = checkable(item(Cmd::setFlatViewOff));
    off.initiallyChecked = true;
    return submenu(
        "Flat View",
        {off, checkable(item(Cmd::setFlatViewMixedNoFolders)), checkable(item(Cmd::setFlatViewMixed))});
}

MenuEntry themeMenu(const QList<ThemeChoice>& themes)
{
    // The cycle item and the separator are there even when themes is empty.
    MenuEntry menu = submenu("Theme", {item(Cmd::cycleTheme), separator()});
    for (const ThemeChoice& theme : themes) {
        MenuEntry entry = checkable(item(Cmd::selectTheme));
        entry.title = theme.name;
        // The payload is the id, so themes that share a name stay distinct as long as their ids
        // differ.
        entry.representedObject = theme.id;
        menu.children.append(entry);
    }
    return menu;
}

MenuEntry dropstackMenu()
{
    return submenu(
        "Dropstack",
        {item(Cmd::toggleDropstack), separator(), item(Cmd::addToDropstack), item(Cmd::clearDropstack)});
}

// The only top-level menu that depends on an argument. A changed theme list shows up only in a
// tree built by a new call of menus().
MenuEntry viewMenu(const QList<ThemeChoice>& themes)
{
    return submenu("View",
                   {item(Cmd::toggleHidden),
                    item(Cmd::toggleSplit),
                    checkable(item(Cmd::toggleSizeBars)),
                    item(Cmd::calculateFolderSizes),
                    separator(),
                    viewModeMenu(),
                    sortByMenu(),
                    groupByMenu(),
                    item(Cmd::useViewSettingsAsDefaults),
                    item(Cmd::restoreDefaultViewSettings),
                    separator(),
                    flatViewMenu(),
                    separator(),
                    themeMenu(themes),
                    separator(),
                    item(Cmd::toggleTerminal),
                    item(Cmd::focusTerminal),
                    item(Cmd::increaseTerminalFont),
                    item(Cmd::decreaseTerminalFont),
                    item(Cmd::increaseListText),
                    item(Cmd::decreaseListText),
                    item(Cmd::resetListText),
                    separator(),
                    item(Cmd::toggleSidebar),
                    item(Cmd::focusSidebar),
                    item(Cmd::togglePreview),
                    item(Cmd::toggleSyncBrowsing),
                    separator(),
                    dropstackMenu(),
                    separator(),
                    item(Cmd::toggleActivity),
                    item(Cmd::toggleLog),
                    item(Cmd::toggleDebugOverlay)});
}

// Each connection kind's Connect item, its group closed by a separator.
QList<MenuEntry> connectItems()
{
    QList<MenuEntry> items;
    const QList<ConnectionKind>& kinds = ConnectionKinds::all();
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        // The table may not know the raw value. Such a kind gets no item, but the group test below
        // still runs, so it can close its group.
        if (const std::optional<Cmd> command = CommandTable::fromRaw(kinds[i].connectCommand))
            items.append(item(*command));
        // The end-of-list test must stay first, as it keeps kinds[i + 1] in range. Groups 1, 1, 2
        // give item, item, separator, item, separator. Kinds of one group must be adjacent, or the
        // group is split.
        if (i + 1 == kinds.size() || kinds[i + 1].menuGroup != kinds[i].menuGroup)
            items.append(separator());
    }
    return items;
}

MenuEntry goMenu()
{
    QList<MenuEntry> children{
        item(Cmd::quickOpen),
        item(Cmd::goTo),
        item(Cmd::addBookmark),
        separator(),
        item(Cmd::goBack),
        item(Cmd::goForward),
        item(Cmd::goParent),
        separator(),
        item(Cmd::goHome),
        item(Cmd::goRoot),
        item(Cmd::goVolumes),
        separator(),
        submenu("Cloud Services",
                {item(Cmd::goGoogleDrive), separator(), item(Cmd::goDropbox), item(Cmd::goOneDrive)}),
        separator()};
    // The connect items end with a separator, which sets the disconnect item apart. With no kinds,
    // the separator before them does that.
    children += connectItems();
    children.append(item(Cmd::disconnectServer));
    return submenu("Go", std::move(children));
}

// compareFiles is also in the Edit menu, hence withoutKey(). A find() by its title meets the Edit
// entry first, since that menu comes earlier.
MenuEntry toolsMenu()
{
    return submenu("Tools",
                   {item(Cmd::showFolderSync), item(Cmd::showDiskUsageAnalyzer), separator(),
                    withoutKey(item(Cmd::compareFiles)), separator(), item(Cmd::openInExternalTerminal),
                    separator(), item(Cmd::showSplitFile), item(Cmd::showCombineFiles), separator(),
                    item(Cmd::showProcessViewer), separator(), item(Cmd::deleteSelectedApp)});
}

MenuEntry windowMenu()
{
    return submenu("Window",
                   {item(Cmd::miniaturize), item(Cmd::zoom), separator(), item(Cmd::showWorkspaces)});
}

MenuEntry helpMenu()
{
    return submenu("Help",
                   {item(Cmd::showTips), item(Cmd::takeTour), item(Cmd::help), separator(),
                    item(Cmd::showHelp), separator(), item(Cmd::showTerminalFollowSetup), separator(),
                    item(Cmd::submitBug), item(Cmd::requestFeature), separator(),
                    item(Cmd::sendDiagnosticLog), separator(), applicationItem(item(Cmd::checkForUpdates)),
                    applicationItem(item(Cmd::about))});
}

// Walks depth first and appends the leaves whose flag equals applicationItems; submenus are
// entered but not added. into is never cleared, which lets keyOrder() put the ordinary items
// behind the application ones.
void collectItems(const QList<MenuEntry>& entries, bool applicationItems, QList<const MenuEntry*>& into)
{
    for (const MenuEntry& entry : entries) {
        if (entry.isSubmenu())
            collectItems(entry.children, applicationItems, into);
        else if (!entry.isSeparator() && entry.applicationItem == applicationItems)
            into.append(&entry);
    }
}

}  // namespace

QList<MenuEntry> MainMenuLayout::menus(const QList<ThemeChoice>& themes)
{
    return {fileMenu(), editMenu(), viewMenu(themes), goMenu(), toolsMenu(), windowMenu(), helpMenu()};
}

QList<const MenuEntry*> MainMenuLayout::keyOrder(const QList<MenuEntry>& menus)
{
    QList<const MenuEntry*> order;
    // The application menu comes first where it exists, so its keys
    // (Quit above all) win there and win here.
    QList<const MenuEntry*> application;
    collectItems(menus, true, application);
    // The tree itself holds these as terminate, showPreferences, checkForUpdates, about, because
    // File and Edit precede Help. The list imposes its own order instead.
    const CommandId applicationOrder[]
        = {CommandId::about, CommandId::showPreferences, CommandId::checkForUpdates, CommandId::terminate};
    for (const CommandId command : applicationOrder) {
        for (const MenuEntry* entry : std::as_const(application)) {
            if (entry->command == command)
                order.append(entry);
        }
    }
    collectItems(menus, false, order);
    return order;
}

// Searches depth first, an entry before its children, so the earliest of several equal titles
// wins. A submenu can itself be the answer, as with "Sort By". An unknown title gives nullptr.
const MenuEntry* MainMenuLayout::find(const QList<MenuEntry>& menus, const QString& title)
{
    for (const MenuEntry& entry : menus) {
        if (entry.title == title)
            return &entry;
        if (const MenuEntry* inner = find(entry.children, title))
            return inner;
    }
    return nullptr;
}
