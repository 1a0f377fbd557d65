#include "Quillmast/model/menu/MainMenuLayout.h"

#include "Quillmast/model/pane/PaneRecords.h"

namespace {

using Cmd = CommandId;
using Key = KeyboardAction;

// Command is Ctrl, Option is Alt and Control is Super on this desktop.
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kCtrlAlt = Qt::ControlModifier | Qt::AltModifier;
constexpr Qt::KeyboardModifiers kCtrlSuper = Qt::ControlModifier | Qt::MetaModifier;

MenuEntry item(const char* title, Cmd command, std::optional<QKeyCombination> key = std::nullopt)
{
    MenuEntry entry;
    entry.title = QString::fromUtf8(title);
    entry.command = command;
    entry.fixedKey = key;
    return entry;
}

MenuEntry withExtraKey(MenuEntry entry, QKeyCombination key)
{
    entry.extraKeys.append(key);
    return entry;
}

MenuEntry bound(const char* title, Cmd command, Key action)
{
    MenuEntry entry = item(title, command);
    entry.shortcutAction = action;
    return entry;
}

MenuEntry checkable(MenuEntry entry)
{
    entry.checkable = true;
    return entry;
}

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

MenuEntry submenu(const char* title, QList<MenuEntry> children)
{
    MenuEntry entry;
    entry.kind = MenuEntry::Kind::submenu;
    entry.title = QString::fromUtf8(title);
    entry.children = std::move(children);
    return entry;
}

QKeyCombination key(Qt::KeyboardModifiers modifiers, Qt::Key key)
{
    return QKeyCombination(modifiers, key);
}

MenuEntry fileMenu()
{
    return submenu(
        "File",
        {bound("New Tab", Cmd::newTab, Key::newTab),
         bound("Close Tab", Cmd::closeTab, Key::closeTab),
         separator(),
         item("New Window", Cmd::newWindow, key(kCtrl, Qt::Key_N)),
         item("Open Folder...", Cmd::openFolder, key(kCtrl, Qt::Key_O)),
         separator(),
         bound("View", Cmd::viewFile, Key::viewFile),
         bound("Edit", Cmd::editFile, Key::editFile),
         bound("Copy to Other Pane", Cmd::copyToPane, Key::copyToPane),
         bound("Move to Other Pane", Cmd::moveToPane, Key::moveToPane),
         bound("New Folder", Cmd::makeDirectory, Key::makeDirectory),
         item("New File…", Cmd::newFile),
         bound("Delete", Cmd::deleteFiles, Key::deleteFiles),
         bound("Delete Immediately…", Cmd::deleteImmediately, Key::deleteImmediately),
         item("Put Back", Cmd::putBack),
         item("Empty Trash…", Cmd::emptyTrash, key(kCtrlShift, Qt::Key_Backspace)),
         separator(),
         bound("Rename", Cmd::rename, Key::rename),
         separator(),
         bound("Copy to Other Pane As…", Cmd::copyToPaneAs, Key::copyToPaneAs),
         item("Move to Other Pane As…", Cmd::moveToPaneAs),
         bound("Duplicate", Cmd::duplicate, Key::duplicate),
         bound("New Folder with Selection…", Cmd::newFolderWithSelection, Key::newFolderWithSelection),
         item("Make Link", Cmd::makeAlias),
         item("Make Symlink", Cmd::makeSymlink),
         item("Make Symlink in Other Pane", Cmd::makeSymlinkInOtherPane),
         item("Copy Share Link", Cmd::copyShareLink),
         separator(),
         item("Show in File Manager", Cmd::showInFileManager),
         item("Tags…", Cmd::editTags),
         separator(),
         bound("Create Archive…", Cmd::createArchive, Key::createArchive),
         separator(),
         bound("Refresh", Cmd::refresh, Key::refresh),
         separator(),
         applicationItem(item("Quit Quillmast", Cmd::terminate, key(kCtrl, Qt::Key_Q)))});
}

MenuEntry editMenu()
{
    return submenu(
        "Edit",
        {item("Select All", Cmd::selectAll, key(kCtrl, Qt::Key_A)),
         bound("Invert Selection", Cmd::invertSelection, Key::invertSelection),
         bound("Deselect All", Cmd::deselectAll, Key::deselectAll),
         bound("Select by Pattern…", Cmd::selectByPattern, Key::selectByPattern),
         bound("Deselect by Pattern…", Cmd::deselectByPattern, Key::deselectByPattern), separator(),
         bound("Get Info", Cmd::fileInfo, Key::fileInfo),
         item("Compare Files...", Cmd::compareFiles, key(Qt::NoModifier, Qt::Key_F9)), separator(),
         item("Undo", Cmd::undo, key(kCtrl, Qt::Key_Z)), item("Redo", Cmd::redo, key(kCtrlShift, Qt::Key_Z)),
         separator(), item("Cut", Cmd::cutToClipboard, key(kCtrl, Qt::Key_X)),
         item("Copy", Cmd::copyToClipboard, key(kCtrl, Qt::Key_C)),
         item("Paste", Cmd::pasteFromClipboard, key(kCtrl, Qt::Key_V)), separator(),
         applicationItem(item("Preferences...", Cmd::showPreferences, key(kCtrl, Qt::Key_Comma)))});
}

MenuEntry viewModeMenu()
{
    return submenu(
        "View Mode",
        {checkable(item("List", Cmd::setViewModeList, key(kCtrlSuper, Qt::Key_1))),
         checkable(item("Icon", Cmd::setViewModeIcon, key(kCtrlSuper, Qt::Key_2))),
         checkable(item("Column", Cmd::setViewModeColumn, key(kCtrlSuper, Qt::Key_3))),
         checkable(item("Column Browser", Cmd::setViewModeColumnBrowser, key(kCtrlSuper, Qt::Key_4)))});
}

MenuEntry sortByMenu()
{
    MenuEntry menu = submenu("Sort By", {});
    for (const SortKey sortKey : sortKeyMenuCases()) {
        MenuEntry entry = checkable(item("", Cmd::setSortKey));
        entry.title = menuTitle(sortKey);
        entry.representedObject = toRaw(sortKey);
        menu.children.append(entry);
    }
    menu.children.append(separator());
    menu.children.append(checkable(item("Ascending", Cmd::setSortAscending)));
    menu.children.append(checkable(item("Descending", Cmd::setSortDescending)));
    return menu;
}

MenuEntry groupByMenu()
{
    MenuEntry menu = submenu("Group By", {});
    for (const GroupBy groupBy : allGroupBys()) {
        MenuEntry entry = checkable(item("", Cmd::setGroupBy));
        entry.title = toRaw(groupBy);
        entry.representedObject = toRaw(groupBy);
        menu.children.append(entry);
        if (groupBy == GroupBy::none)
            menu.children.append(separator());
    }
    return menu;
}

MenuEntry flatViewMenu()
{
    MenuEntry off = checkable(item("Off", Cmd::setFlatViewOff));
    off.initiallyChecked = true;
    return submenu("Flat View",
                   {off, checkable(item("Mixed (No Folders)", Cmd::setFlatViewMixedNoFolders)),
                    checkable(item("Mixed", Cmd::setFlatViewMixed))});
}

MenuEntry themeMenu(const QList<ThemeChoice>& themes)
{
    MenuEntry menu = submenu("Theme", {bound("Next Theme", Cmd::cycleTheme, Key::cycleTheme), separator()});
    for (const ThemeChoice& theme : themes) {
        MenuEntry entry = checkable(item("", Cmd::selectTheme));
        entry.title = theme.name;
        entry.representedObject = theme.id;
        menu.children.append(entry);
    }
    return menu;
}

MenuEntry dropstackMenu()
{
    return submenu("Dropstack",
                   {item("Toggle Dropstack", Cmd::toggleDropstack, key(kCtrlAlt, Qt::Key_K)), separator(),
                    item("Add to Dropstack", Cmd::addToDropstack, key(kCtrlShift, Qt::Key_K)),
                    item("Clear Dropstack", Cmd::clearDropstack)});
}

MenuEntry viewMenu(const QList<ThemeChoice>& themes)
{
    return submenu("View",
                   {bound("Toggle Hidden Files", Cmd::toggleHidden, Key::toggleHidden),
                    item("Toggle Split Orientation", Cmd::toggleSplit),
                    checkable(item("Show Size Bars", Cmd::toggleSizeBars)),
                    item("Calculate Folder Sizes", Cmd::calculateFolderSizes,
                         key(Qt::ShiftModifier | Qt::AltModifier, Qt::Key_Return)),
                    separator(),
                    viewModeMenu(),
                    sortByMenu(),
                    groupByMenu(),
                    item("Use as Defaults", Cmd::useViewSettingsAsDefaults),
                    item("Restore Default View Settings", Cmd::restoreDefaultViewSettings),
                    separator(),
                    flatViewMenu(),
                    separator(),
                    themeMenu(themes),
                    separator(),
                    bound("Toggle Terminal", Cmd::toggleTerminal, Key::toggleTerminal),
                    bound("Focus Terminal", Cmd::focusTerminal, Key::focusTerminal),
                    item("Increase Terminal Font", Cmd::increaseTerminalFont, key(kCtrlAlt, Qt::Key_Plus)),
                    item("Decrease Terminal Font", Cmd::decreaseTerminalFont, key(kCtrlAlt, Qt::Key_Minus)),
                    bound("Increase List Text Size", Cmd::increaseListText, Key::increaseListText),
                    bound("Decrease List Text Size", Cmd::decreaseListText, Key::decreaseListText),
                    bound("Reset List Text Size", Cmd::resetListText, Key::resetListText),
                    separator(),
                    item("Toggle Sidebar", Cmd::toggleSidebar, key(kCtrlAlt, Qt::Key_S)),
                    bound("Focus Sidebar", Cmd::focusSidebar, Key::focusSidebar),
                    item("Toggle Preview", Cmd::togglePreview, key(kCtrlAlt, Qt::Key_E)),
                    item("Sync Browsing", Cmd::toggleSyncBrowsing, key(kCtrlAlt, Qt::Key_Y)),
                    separator(),
                    dropstackMenu(),
                    separator(),
                    item("Toggle Activity", Cmd::toggleActivity, key(kCtrlAlt, Qt::Key_A)),
                    item("Operation Log", Cmd::toggleLog, key(kCtrlAlt, Qt::Key_O)),
                    item("Debug Overlay", Cmd::toggleDebugOverlay)});
}

MenuEntry goMenu()
{
    return submenu("Go",
                   {bound("Quick Open...", Cmd::quickOpen, Key::quickOpen),
                    bound("Go to Path...", Cmd::goTo, Key::goTo),
                    bound("Add Bookmark", Cmd::addBookmark, Key::addBookmark),
                    separator(),
                    withExtraKey(item("Back", Cmd::goBack, key(kCtrl, Qt::Key_BracketLeft)),
                                 key(Qt::AltModifier, Qt::Key_Left)),
                    withExtraKey(item("Forward", Cmd::goForward, key(kCtrl, Qt::Key_BracketRight)),
                                 key(Qt::AltModifier, Qt::Key_Right)),
                    item("Enclosing Folder", Cmd::goParent),
                    separator(),
                    item("Home", Cmd::goHome),
                    item("Root (/)", Cmd::goRoot),
                    item("Volumes (External Drives)", Cmd::goVolumes),
                    separator(),
                    submenu("Cloud Services",
                            {item("Google Drive", Cmd::goGoogleDrive), separator(),
                             item("Dropbox", Cmd::goDropbox), item("OneDrive", Cmd::goOneDrive)}),
                    separator(),
                    bound("Connect to SFTP Server...", Cmd::sftpConnect, Key::sftpConnect),
                    item("Connect to FTP Server...", Cmd::connectFTP),
                    item("Connect to S3 Storage...", Cmd::connectS3),
                    separator(),
                    item("Connect to WebDAV...", Cmd::connectWebDAV),
                    item("Connect to SMB Share...", Cmd::connectSMB),
                    item("Connect to AFP Share...", Cmd::connectAFP),
                    item("Connect to NFS Export...", Cmd::connectNFS),
                    separator(),
                    item("Connect to Google Drive...", Cmd::connectGoogleDrive),
                    item("Connect to OneDrive...", Cmd::connectOneDrive),
                    item("Connect to Dropbox...", Cmd::connectDropbox),
                    item("Connect to Rackspace...", Cmd::connectRackspace),
                    separator(),
                    item("Disconnect", Cmd::disconnectServer)});
}

MenuEntry toolsMenu()
{
    return submenu("Tools",
                   {item("Folder Sync...", Cmd::showFolderSync),
                    item("Disk Usage Analyzer...", Cmd::showDiskUsageAnalyzer), separator(),
                    item("Compare Files...", Cmd::compareFiles), separator(),
                    item("Open in External Terminal", Cmd::openInExternalTerminal), separator(),
                    item("Split File...", Cmd::showSplitFile),
                    item("Combine Files...", Cmd::showCombineFiles), separator(),
                    item("Process Viewer", Cmd::showProcessViewer), separator(),
                    item("Delete Application...", Cmd::deleteSelectedApp)});
}

MenuEntry windowMenu()
{
    return submenu("Window",
                   {item("Minimize", Cmd::miniaturize, key(kCtrl, Qt::Key_M)), item("Maximize", Cmd::zoom),
                    separator(), item("Workspaces...", Cmd::showWorkspaces)});
}

MenuEntry helpMenu()
{
    return submenu("Help",
                   {item("Tip of the Day", Cmd::showTips), item("Take a Tour", Cmd::takeTour),
                    bound("Keyboard Shortcuts", Cmd::help, Key::help), separator(),
                    item("Quillmast Help", Cmd::showHelp, key(kCtrl, Qt::Key_Question)), separator(),
                    item("Follow Terminal Directory…", Cmd::showTerminalFollowSetup), separator(),
                    item("Submit a Bug...", Cmd::submitBug),
                    item("Request a Feature...", Cmd::requestFeature), separator(),
                    item("Send Diagnostic Log to Developer...", Cmd::sendDiagnosticLog), separator(),
                    applicationItem(item("Check for Updates...", Cmd::checkForUpdates)),
                    applicationItem(item("About Quillmast", Cmd::about))});
}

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
