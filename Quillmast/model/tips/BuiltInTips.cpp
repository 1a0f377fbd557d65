#include "Quillmast/model/tips/BuiltInTips.h"

// The tips as data: keys in the descriptions are written as the shortcut
// formatter shows them, and the fallback texts are the default bindings of
// the tips' actions, so no tip names a key that does nothing.

const QList<Tip>& allTips()
{
    using A = KeyboardAction;
    using C = TipCategory;
    static const QList<Tip> tips{
        // 1
        {QStringLiteral("Dual-Pane Power"),
         QStringLiteral("Work with two directories at once. Press {shortcut} to switch between panes, making "
                        "file operations lightning fast."),
         QStringLiteral("Tab"),
         {A::switchPane},
         C::navigation},
        // 2
        {QStringLiteral("Vim-Style Navigation"),
         QStringLiteral("Move through the list with h, j, k and l as in Vim: j and k go down and up, h goes "
                        "to the parent folder and l opens the item under the cursor."),
         QStringLiteral("h/j/k/l"),
         {},
         C::navigation},
        // 3
        {QStringLiteral("Jump to Top or Bottom"),
         QStringLiteral("Type gg or press Alt+G to jump to the first file. Press Shift+G to jump to the last "
                        "file in the list."),
         QStringLiteral("gg / Alt+G / Shift+G"),
         {},
         C::navigation},
        // 4
        {QStringLiteral("Breadcrumb Navigation"),
         QStringLiteral("Click any segment in the path breadcrumb to instantly navigate to that directory. "
                        "Right-click the breadcrumb to copy the current path."),
         std::nullopt,
         {},
         C::navigation},
        // 5
        {QStringLiteral("Go to Any Path"),
         QStringLiteral("Press {shortcut} and type a path to go straight there; Tab completes folder names "
                        "as you type."),
         QStringLiteral("Ctrl+G"),
         {A::goTo},
         C::navigation},
        // 6
        {QStringLiteral("Sync Browsing"),
         QStringLiteral("Turn on Sync Browsing with Ctrl+Alt+Y and the other pane follows every folder you "
                        "open in the active one, as long as the same subfolder exists there."),
         QStringLiteral("Ctrl+Alt+Y"),
         {},
         C::navigation},
        // 7
        {QStringLiteral("Mirror the Other Pane"),
         QStringLiteral("Press {shortcut} to show the active pane's folder in the other pane too."),
         QStringLiteral("="),
         {A::syncPanes},
         C::navigation},
        // 8
        {QStringLiteral("Swap Panes"),
         QStringLiteral("Press {shortcut} to exchange the folders of the left and right panes."),
         QStringLiteral("Ctrl+U"),
         {A::swapPanes},
         C::navigation},
        // 9
        {QStringLiteral("Three-Finger Swipe"),
         QStringLiteral("On a touchpad, swipe left or right to go back and forward in a pane's history, as "
                        "with the Back and Forward commands."),
         std::nullopt,
         {},
         C::navigation},
        // 10
        {QStringLiteral("Focus the Sidebar"),
         QStringLiteral("Press {shortcut} to move the keyboard focus to the sidebar; the arrow keys then "
                        "pick a place and Return opens it in the active pane."),
         QStringLiteral("Ctrl+0"),
         {A::focusSidebar},
         C::navigation},
        // 11
        {QStringLiteral("See Where Focus Can Go"),
         QStringLiteral("Press {shortcut} to show a badge on each area the keyboard focus can move to, with "
                        "the key that takes you there."),
         QStringLiteral("F1"),
         {A::help},
         C::navigation},
        // 12
        {QStringLiteral("Classic F-Key Operations"),
         QStringLiteral("Use F5 to copy, F6 to move, F7 to create a folder, and F8 to delete. These classic "
                        "shortcuts work everywhere."),
         QStringLiteral("F5 / F6 / F7 / F8"),
         {A::copyToPane, A::moveToPane, A::makeDirectory, A::deleteFiles},
         C::fileOperations},
        // 13
        {QStringLiteral("Ctrl-Key Alternatives"),
         QStringLiteral(
             "Prefer chords to function keys? Ctrl+Shift+C copies and Ctrl+Shift+M moves to the other pane, "
             "Ctrl+Shift+N makes a folder and Ctrl+Backspace moves the selection to the Trash."),
         QStringLiteral("Ctrl+Shift+C / Ctrl+Shift+M / Ctrl+Shift+N / Ctrl+Backspace"),
         {},
         C::fileOperations},
        // 14
        {QStringLiteral("View and Edit"),
         QStringLiteral("Press F3 to view the file under the cursor and F4 to open it in your editor. A file "
                        "on a server is uploaded again when you save it."),
         QStringLiteral("F3 / F4"),
         {A::viewFile, A::editFile},
         C::fileOperations},
        // 15
        {QStringLiteral("Quick Rename"),
         QStringLiteral("Press {shortcut} to rename the item under the cursor right in the list; the name is "
                        "selected without its extension."),
         QStringLiteral("F2"),
         {A::rename},
         C::fileOperations},
        // 16
        {QStringLiteral("Batch Rename"),
         QStringLiteral("Select several files and press {shortcut} to rename them all at once with patterns, "
                        "numbering and search and replace, with a preview of every new name."),
         QStringLiteral("Ctrl+Shift+R"),
         {A::batchRename},
         C::fileOperations},
        // 17
        {QStringLiteral("Selection Made Easy"),
         QStringLiteral(
             "Press {shortcut} to select or deselect the item under the cursor and move on to the next one."),
         QStringLiteral("Space"),
         {A::toggleSelect},
         C::fileOperations},
        // 18
        {QStringLiteral("Visual Selection Mode"),
         QStringLiteral("Press {shortcut} to start a visual selection, then move the cursor: every item "
                        "between the start and the cursor is selected, as in Vim."),
         QStringLiteral("Shift+V"),
         {A::visualMode},
         C::fileOperations},
        // 19
        {QStringLiteral("Clipboard Operations"),
         QStringLiteral("Copy, cut and paste files with the usual keys. They work between the panes and with "
                        "other applications on your desktop."),
         QStringLiteral("Ctrl+C / Ctrl+X / Ctrl+V"),
         {A::copyToClipboard, A::cutToClipboard, A::pasteFromClipboard},
         C::fileOperations},
        // 20
        {QStringLiteral("Create New Files"),
         QStringLiteral("File > New File\u2026 makes an empty file in the active pane's folder and lets you "
                        "name it at once."),
         std::nullopt,
         {},
         C::fileOperations},
        // 21
        {QStringLiteral("App Deleter"),
         QStringLiteral("Tools > Delete Application... removes an application together with the settings and "
                        "caches it left in your home folder."),
         std::nullopt,
         {},
         C::fileOperations},
        // 22
        {QStringLiteral("Empty Trash and Put Back"),
         QStringLiteral("File > Empty Trash\u2026 (Ctrl+Shift+Backspace) erases the items of all your Trash "
                        "folders for good. Put Back returns a trashed item to the folder it came from."),
         QStringLiteral("Ctrl+Shift+Backspace"),
         {},
         C::fileOperations},
        // 23
        {QStringLiteral("Set Permissions"),
         QStringLiteral("Press {shortcut} to change the permissions of the selected items, in octal or with "
                        "check boxes, and optionally for everything inside folders."),
         QStringLiteral("Ctrl+Alt+P"),
         {A::setPermissions},
         C::fileOperations},
        // 24
        {QStringLiteral("Compress and Extract Anywhere"),
         QStringLiteral("Create an archive from the selection or extract one, on the local disk and on SFTP "
                        "servers alike."),
         QStringLiteral("Ctrl+Shift+A / Ctrl+Shift+E"),
         {A::createArchive, A::extractArchive},
         C::fileOperations},
        // 25
        {QStringLiteral("Copy Name or Path"),
         QStringLiteral("Right-click an item and choose Copy Name or Copy Path to put its name or its full "
                        "path on the clipboard."),
         std::nullopt,
         {},
         C::fileOperations},
        // 26
        {QStringLiteral("Quick Filter"),
         QStringLiteral("Press {shortcut} and type to show only the items whose names contain what you "
                        "typed. Escape clears the filter."),
         QStringLiteral("/"),
         {A::quickFilter},
         C::search},
        // 27
        {QStringLiteral("Navigate Filter Matches"),
         QStringLiteral(
             "While a filter is on, jump to the next or the previous match without leaving the keyboard."),
         QStringLiteral("N / Shift+N"),
         {A::nextFilterMatch, A::previousFilterMatch},
         C::search},
        // 28
        {QStringLiteral("Quick Search"),
         QStringLiteral("Press {shortcut} to search the current folder and its subfolders by name; choosing "
                        "a result puts the cursor on it."),
         QStringLiteral("Ctrl+F"),
         {A::quickSearch},
         C::search},
        // 29
        {QStringLiteral("Quick Open"),
         QStringLiteral("Press {shortcut} and type part of a file name to open any file below the current "
                        "folder in a few keystrokes."),
         QStringLiteral("Ctrl+P"),
         {A::quickOpen},
         C::search},
        // 30
        {QStringLiteral("Full Search"),
         QStringLiteral("Press {shortcut} for the full search window: names, contents, sizes, dates and "
                        "kinds, on the local disk or the server the pane shows."),
         QStringLiteral("Ctrl+Shift+F"),
         {A::fullSearch},
         C::search},
        // 31
        {QStringLiteral("Search with Regular Expressions"),
         QStringLiteral("Tick Regular Expression in the full search window to match names or contents with a "
                        "pattern instead of plain text."),
         std::nullopt,
         {},
         C::search},
        // 32
        {QStringLiteral("Search Inside Archives"),
         QStringLiteral("The full search can look inside ZIP, tar and 7z archives too; matches show with the "
                        "archive they were found in."),
         std::nullopt,
         {},
         C::search},
        // 33
        {QStringLiteral("SFTP Connection"),
         QStringLiteral("Press {shortcut} to connect the active pane to an SFTP server. Passwords are kept "
                        "in your keyring, never in a file."),
         QStringLiteral("Ctrl+K"),
         {A::sftpConnect},
         C::remote},
        // 34
        {QStringLiteral("Cloud Storage"),
         QStringLiteral("The Go menu connects a pane to S3 and other cloud drives; you browse, copy and move "
                        "their files as on your own disk."),
         std::nullopt,
         {},
         C::remote},
        // 35
        {QStringLiteral("Network Shares"),
         QStringLiteral("Connect to SMB, AFP and NFS shares from the Go menu. They are mounted for you and "
                        "show like a local folder."),
         std::nullopt,
         {},
         C::remote},
        // 36
        {QStringLiteral("WebDAV Support"),
         QStringLiteral("Connect to a WebDAV server, with or without TLS, and work with its files in a pane "
                        "like any other folder."),
         std::nullopt,
         {},
         C::remote},
        // 37
        {QStringLiteral("Create Share Links"),
         QStringLiteral("On S3, right-click a file and choose Copy Share Link to get a link that works for a "
                        "time you choose, from an hour to seven days."),
         std::nullopt,
         {},
         C::remote},
        // 38
        {QStringLiteral("Git Status at a Glance"),
         QStringLiteral("In a Git working copy, each row shows a letter and a colour for its status: "
                        "modified, added, untracked or ignored."),
         std::nullopt,
         {},
         C::git},
        // 39
        {QStringLiteral("Git Branch Display"),
         QStringLiteral("The pane header shows the current branch of the repository you are in."),
         std::nullopt,
         {},
         C::git},
        // 40
        {QStringLiteral("Git Context Actions"),
         QStringLiteral("Right-click files in a Git working copy to stage, unstage, revert or commit them "
                        "without a terminal."),
         std::nullopt,
         {},
         C::git},
        // 41
        {QStringLiteral("Git Status Panel"),
         QStringLiteral("Press {shortcut} to open the Git panel: the changed files of the repository, with "
                        "stage, unstage and commit."),
         QStringLiteral("Ctrl+Shift+G"),
         {A::gitPanel},
         C::git},
        // 42
        {QStringLiteral("Built-in Terminal"),
         QStringLiteral("Open a terminal under the panes; it starts in the active pane's folder."),
         QStringLiteral("`"),
         {A::toggleTerminal},
         C::terminal},
        // 43
        {QStringLiteral("Bidirectional Sync"),
         QStringLiteral("The built-in terminal follows the pane: open a folder and the shell goes there; "
                        "change directory in the shell and the pane follows."),
         std::nullopt,
         {},
         C::terminal},
        // 44
        {QStringLiteral("Resize Terminal"),
         QStringLiteral(
             "Drag the divider above the terminal to give it more or less room; the height is remembered."),
         std::nullopt,
         {},
         C::terminal},
        // 45
        {QStringLiteral("Terminal Font Size"),
         QStringLiteral("Make the terminal's text bigger or smaller without touching the file lists."),
         QStringLiteral("Ctrl+Alt+= / Ctrl+Alt+-"),
         {A::increaseTerminalFont, A::decreaseTerminalFont},
         C::terminal},
        // 46
        {QStringLiteral("Follow Your External Terminal"),
         QStringLiteral("Help > Follow Terminal Directory\u2026 gives a few lines for your ~/.zshrc. With "
                        "them, the active pane follows each change of folder in any terminal window."),
         std::nullopt,
         {},
         C::terminal},
        // 47
        {QStringLiteral("Terminal on a Server"),
         QStringLiteral("When a pane shows an SFTP server, the terminal can open an SSH session on that "
                        "server instead of a local shell."),
         std::nullopt,
         {},
         C::terminal},
        // 48
        {QStringLiteral("Select Text in Any Terminal Program"),
         QStringLiteral("Hold Alt while you drag to select text even in programs that use the mouse "
                        "themselves, such as editors and pagers."),
         QStringLiteral("Alt+drag"),
         {},
         C::terminal},
        // 49
        {QStringLiteral("Toggle Sidebar"),
         QStringLiteral("Show or hide the sidebar with Ctrl+Alt+S."),
         QStringLiteral("Ctrl+Alt+S"),
         {},
         C::views},
        // 50
        {QStringLiteral("Preview Panel"),
         QStringLiteral("Press Ctrl+Alt+E to show a preview of the item under the cursor beside the panes."),
         QStringLiteral("Ctrl+Alt+E"),
         {},
         C::views},
        // 51
        {QStringLiteral("Hex View for Binary Files"),
         QStringLiteral("The viewer shows files that are not text as hexadecimal bytes with their characters "
                        "beside them."),
         std::nullopt,
         {},
         C::views},
        // 52
        {QStringLiteral("Quick Look"),
         QStringLiteral("Press {shortcut} for a quick look at the item under the cursor; press it again to "
                        "close the look."),
         QStringLiteral("Ctrl+Y"),
         {A::quickLook},
         C::views},
        // 53
        {QStringLiteral("Activity View"),
         QStringLiteral("Ctrl+Alt+A shows the Activity panel: every running and finished copy, move and "
                        "delete, with Pause and Cancel."),
         QStringLiteral("Ctrl+Alt+A"),
         {},
         C::views},
        // 54
        {QStringLiteral("Custom Columns"),
         QStringLiteral("Right-click the list's header to show or hide columns; drag a column to move it and "
                        "its edge to resize it."),
         std::nullopt,
         {},
         C::views},
        // 55
        {QStringLiteral("Four View Modes"),
         QStringLiteral("Show a pane as a list, as icons, as retro columns or as a column browser."),
         QStringLiteral("Ctrl+Super+1 / Ctrl+Super+2 / Ctrl+Super+3 / Ctrl+Super+4"),
         {},
         C::views},
        // 56
        {QStringLiteral("Flat View"),
         QStringLiteral("Flat View lists the files of all subfolders in one list, so you can sort and select "
                        "them together."),
         std::nullopt,
         {},
         C::views},
        // 57
        {QStringLiteral("Stack Your Panes"),
         QStringLiteral(
             "View > Split Orientation puts the panes one above the other instead of side by side."),
         std::nullopt,
         {},
         C::views},
        // 58
        {QStringLiteral("Toggle Hidden Files"),
         QStringLiteral("Press {shortcut} to show or hide the files whose names start with a dot."),
         QStringLiteral("Ctrl+."),
         {A::toggleHidden},
         C::views},
        // 59
        {QStringLiteral("Retro Column View Experience"),
         QStringLiteral("The retro column mode shows a folder in several narrow columns, as classic two-pane "
                        "file managers did."),
         std::nullopt,
         {},
         C::views},
        // 60
        {QStringLiteral("Tabs for Organization"),
         QStringLiteral("Open several folders as tabs in each pane and close the ones you no longer need."),
         QStringLiteral("Ctrl+T / Ctrl+W"),
         {A::newTab, A::closeTab},
         C::productivity},
        // 61
        {QStringLiteral("Bookmarks"),
         QStringLiteral("Bookmark the current folder and open your bookmarks to go back there at once."),
         QStringLiteral("Ctrl+D / Ctrl+B"),
         {A::addBookmark, A::bookmarks},
         C::productivity},
        // 62
        {QStringLiteral("Workspaces"),
         QStringLiteral("Window > Workspaces... saves the locations of both panes as a workspace and "
                        "restores them later in one step."),
         std::nullopt,
         {},
         C::productivity},
        // 63
        {QStringLiteral("Dropstack"),
         QStringLiteral(
             "Gather items from several folders on the Dropstack, then copy or move them all in one go."),
         QStringLiteral("Ctrl+Alt+K / Ctrl+Shift+K"),
         {},
         C::productivity},
        // 64
        {QStringLiteral("Folder Sync"),
         QStringLiteral("Tools > Folder Sync... compares two folders and copies, replaces or deletes only "
                        "the rows you choose."),
         std::nullopt,
         {},
         C::productivity},
        // 65
        {QStringLiteral("Compare Files"),
         QStringLiteral("Select two files and press F9 to see their differences side by side."),
         std::nullopt,
         {},
         C::productivity},
        // 66
        {QStringLiteral("Disk Usage Analyzer"),
         QStringLiteral("Tools > Disk Usage Analyzer... shows what takes up the space below a folder, and "
                        "opens any folder you pick in the pane."),
         std::nullopt,
         {},
         C::productivity},
        // 67
        {QStringLiteral("Process Viewer"),
         QStringLiteral(
             "Tools > Process Viewer lists the running processes with their memory and processor use."),
         std::nullopt,
         {},
         C::productivity},
        // 68
        {QStringLiteral("Browse Archives"),
         QStringLiteral("Open a ZIP, tar or 7z archive like a folder and copy single files out of it without "
                        "extracting the rest."),
         std::nullopt,
         {},
         C::productivity},
        // 69
        {QStringLiteral("Extract to Other Pane"),
         QStringLiteral("Inside an archive, select files and press {shortcut} to extract them into the other "
                        "pane's folder."),
         QStringLiteral("F5"),
         {A::copyToPane},
         C::productivity},
        // 70
        {QStringLiteral("Encrypted Archives"),
         QStringLiteral("Archives protected by a password ask for it once when you open them, and you can "
                        "create encrypted ZIP archives too."),
         std::nullopt,
         {},
         C::productivity},
        // 71
        {QStringLiteral("Page Navigation"),
         QStringLiteral("Move the cursor a page up or down with PgUp and PgDown. Super+U also goes a page "
                        "up, as Ctrl+U does in Vim."),
         QStringLiteral("PgUp / PgDown / Super+U"),
         {},
         C::shortcuts},
        // 72
        {QStringLiteral("File Information"),
         QStringLiteral("Press {shortcut} to see an item's size, dates, owner and permissions."),
         QStringLiteral("Ctrl+I"),
         {A::fileInfo},
         C::shortcuts},
        // 73
        {QStringLiteral("Open with Default App"),
         QStringLiteral("Press Return or L to open the item under the cursor: a folder opens in the pane, a "
                        "file in its default application."),
         QStringLiteral("Return / L"),
         {},
         C::shortcuts},
        // 74
        {QStringLiteral("Admin Operations"),
         QStringLiteral("When a file operation needs administrator rights, choose Use Admin in the error "
                        "message to run it through the privileged helper."),
         std::nullopt,
         {},
         C::shortcuts},
        // 75
        {QStringLiteral("Jump to Visible Screen Edges"),
         QStringLiteral(
             "Move the cursor to the top, the middle or the bottom of the rows you can see, as in Vim."),
         QStringLiteral("Shift+H / M / Shift+L"),
         {A::jumpToVisibleTop, A::jumpToVisibleMiddle, A::jumpToVisibleBottom},
         C::navigation},
        // 76
        {QStringLiteral("Scroll Cursor into View"),
         QStringLiteral(
             "Scroll the list so the cursor sits in the middle, at the top or at the bottom of the pane."),
         QStringLiteral("zz / zt / zb"),
         {A::scrollCursorToCenter, A::scrollCursorToTop, A::scrollCursorToBottom},
         C::navigation},
        // 77
        {QStringLiteral("Scroll Without Moving Cursor"),
         QStringLiteral("Scroll the list one line down or up while the cursor stays on its item."),
         QStringLiteral("Ctrl+E / Super+Y"),
         {A::scrollLineDown, A::scrollLineUp},
         C::navigation},
        // 78
        {QStringLiteral("Customize Keyboard Shortcuts"),
         QStringLiteral("All keyboard shortcuts are customizable. Go to Settings > Keyboard Shortcuts to "
                        "change any binding \u2014 including remapping Space back to Quick Look if you "
                        "prefer. Tips like this one always show your current bindings."),
         std::nullopt,
         {},
         C::customization},
        // 79
        {QStringLiteral("Keyboard Presets"),
         QStringLiteral("Settings > Keyboard Shortcuts offers presets for classic commander, Vim and other "
                        "habits; pick one and adjust from there."),
         std::nullopt,
         {},
         C::customization},
        // 80
        {QStringLiteral("Chord Shortcuts"),
         QStringLiteral("A binding can be a typed sequence such as gg or zz instead of a single chord."),
         std::nullopt,
         {},
         C::customization},
        // 81
        {QStringLiteral("Type-Ahead Search Setting"),
         QStringLiteral("Choose in Settings whether typing letters in a list jumps to a matching name or "
                        "runs the letter keys' commands."),
         std::nullopt,
         {},
         C::customization},
        // 82
        {QStringLiteral("Light or Dark, Your Call"),
         QStringLiteral("Pick a light or a dark theme in Settings > Appearance, whatever the rest of your "
                        "desktop uses."),
         std::nullopt,
         {},
         C::customization},
        // 83
        {QStringLiteral("Make Themes Your Own"),
         QStringLiteral("Themes are files of colours and fonts in your data folder: copy one, change it and "
                        "it shows in the theme list."),
         std::nullopt,
         {},
         C::customization},
        // 84
        {QStringLiteral("Cobalt Commander Theme"),
         QStringLiteral("Choose the Cobalt Commander theme for the blue panes of the classic commanders."),
         std::nullopt,
         {},
         C::customization},
        // 85
        {QStringLiteral("Retro Effects"),
         QStringLiteral("Retro themes can add scan lines and a glow for the look of an old monitor."),
         std::nullopt,
         {},
         C::customization},
        // 86
        {QStringLiteral("Highlight the Active Pane"),
         QStringLiteral("Settings > Appearance can mark the active pane with a coloured border, so you "
                        "always see where the keys go."),
         std::nullopt,
         {},
         C::customization},
        // 87
        {QStringLiteral("Folders on Top \u2014 or Not"),
         QStringLiteral(
             "Choose in Settings whether folders come first, last or mixed with the files in sort order."),
         std::nullopt,
         {},
         C::customization},
        // 88
        {QStringLiteral("Folder Sizes"),
         QStringLiteral(
             "Let the list compute and show the size of every folder, on the local disk and on servers."),
         std::nullopt,
         {},
         C::customization},
        // 89
        {QStringLiteral("Sidebar, Your Way"),
         QStringLiteral("Choose the sections of the sidebar and their order in Settings > Sidebar."),
         std::nullopt,
         {},
         C::customization},
        // 90
        {QStringLiteral("Default File Manager"),
         QStringLiteral(
             "Settings > General can make Quillmast the application that opens folders on your desktop."),
         std::nullopt,
         {},
         C::customization},
        // 91
        {QStringLiteral("Admin Mode Controls"),
         QStringLiteral("Settings > General shows whether the privileged helper is installed and lets you "
                        "install or remove it."),
         std::nullopt,
         {},
         C::customization},
        // 92
        {QStringLiteral("Pause Mid-Transfer"),
         QStringLiteral("Pause a copy in the Activity panel ({shortcut}) and it stops right away, even "
                        "halfway through a big file on a server. Resume carries on from the same spot."),
         QStringLiteral("Ctrl+Alt+A"),
         {},
         C::fileOperations},
        // 93
        {QStringLiteral("Slow Down a Transfer"),
         QStringLiteral("Set a speed limit for transfers in Settings so a big copy leaves room for "
                        "everything else on your network."),
         std::nullopt,
         {},
         C::fileOperations},
        // 94
        {QStringLiteral("Servers from Your SSH Config"),
         QStringLiteral("Hosts in your ~/.ssh/config appear in the SFTP connection dialog with their names, "
                        "users, ports and keys."),
         std::nullopt,
         {},
         C::remote},
        // 95
        {QStringLiteral("Size Bars"),
         QStringLiteral("Turn on size bars to see at a glance which items in a folder take the most space."),
         std::nullopt,
         {},
         C::views},
        // 96
        {QStringLiteral("Folder Sizes on Demand"),
         QStringLiteral("Press Alt+Shift+Return to compute the size of the folder under the cursor."),
         QStringLiteral("Alt+Shift+Return"),
         {},
         C::views},
        // 97
        {QStringLiteral("Merge Single Lines"),
         QStringLiteral(
             "In the file comparison, press < or > to take a single line from one side to the other."),
         QStringLiteral("< / >"),
         {},
         C::productivity},
        // 98
        {QStringLiteral("Garbled Names on an FTP Server?"),
         QStringLiteral("If file names on an FTP server look garbled, choose the server's text encoding in "
                        "its connection settings."),
         std::nullopt,
         {},
         C::remote},
        // 99
        {QStringLiteral("Select by Pattern"),
         QStringLiteral(
             "Press {shortcut} to select or deselect the items that match a pattern such as *.jpg."),
         QStringLiteral("Ctrl+S / Ctrl+Shift+S"),
         {A::selectByPattern, A::deselectByPattern},
         C::fileOperations},
        // 100
        {QStringLiteral("Deselect Everything"),
         QStringLiteral("Press {shortcut} to clear the selection in the active pane."),
         QStringLiteral("Ctrl+Super+A"),
         {A::deselectAll},
         C::fileOperations},
        // 101
        {QStringLiteral("Duplicate in Place"),
         QStringLiteral("Press {shortcut} to make a copy of the selected items in the same folder."),
         QStringLiteral("Ctrl+Shift+D"),
         {A::duplicate},
         C::fileOperations},
        // 102
        {QStringLiteral("New Folder with Selection"),
         QStringLiteral("Press {shortcut} to make a new folder and move the selected items into it."),
         QStringLiteral("Ctrl+Super+N"),
         {A::newFolderWithSelection},
         C::fileOperations},
        // 103
        {QStringLiteral("Copy Under a New Name"),
         QStringLiteral("File > Copy to Other Pane As\u2026 (or Move to Other Pane As\u2026) asks for the "
                        "new name and copies in one step \u2014 no rename afterwards."),
         std::nullopt,
         {A::copyToPaneAs},
         C::fileOperations},
        // 104
        {QStringLiteral("Aliases and Symlinks"),
         QStringLiteral("File > Make Symlink creates a symbolic link to the selected item, in the same "
                        "folder or in the other pane."),
         std::nullopt,
         {},
         C::fileOperations},
        // 105
        {QStringLiteral("Archives Your Way"),
         QStringLiteral(
             "Create ZIP, tar.gz, tar.bz2, tar.xz or 7z archives, with the compression level you choose."),
         QStringLiteral("Ctrl+Shift+A"),
         {A::createArchive},
         C::fileOperations},
        // 106
        {QStringLiteral("Answer Dialogs with One Key"),
         QStringLiteral(
             "Each button of a question has an underlined letter: press it to answer without the mouse."),
         std::nullopt,
         {},
         C::productivity},
        // 107
        {QStringLiteral("Colour Tags"),
         QStringLiteral("Give files coloured tags from the context menu and see them as dots in the list; "
                        "the sidebar finds everything with a tag."),
         std::nullopt,
         {},
         C::views},
        // 108
        {QStringLiteral("More Ways to Sort"),
         QStringLiteral("Sort by name, extension, size, date, kind or permissions; click a column header or "
                        "use the View menu."),
         std::nullopt,
         {},
         C::views},
        // 109
        {QStringLiteral("Group By"),
         QStringLiteral("Group the list by kind, date, size or tags, with a header above each group."),
         std::nullopt,
         {},
         C::views},
        // 110
        {QStringLiteral("Make It the Default"),
         QStringLiteral("Make Quillmast your desktop's file manager, so folders opened from other "
                        "applications show in a pane."),
         std::nullopt,
         {},
         C::customization},
        // 111
        {QStringLiteral("Cycle Through Themes"),
         QStringLiteral("Press {shortcut} to switch to the next theme and see your files in another light."),
         QStringLiteral("Ctrl+Alt+Shift+T"),
         {A::cycleTheme},
         C::customization},
        // 112
        {QStringLiteral("Decide Once for Conflicts"),
         QStringLiteral("When a copy meets an existing name, tick Apply to All and your answer holds for the "
                        "rest of that copy."),
         std::nullopt,
         {},
         C::fileOperations},
        // 113
        {QStringLiteral("Merge Folders"),
         QStringLiteral("Copying a folder onto one of the same name can merge them: the files inside are "
                        "compared one by one."),
         std::nullopt,
         {},
         C::fileOperations},
        // 114
        {QStringLiteral("Resume Big Copies"),
         QStringLiteral("A copy that was interrupted can resume where it stopped instead of starting over."),
         std::nullopt,
         {},
         C::fileOperations},
        // 115
        {QStringLiteral("Retry Automatically"),
         QStringLiteral("A transfer that fails for a passing reason is retried by itself after 1, 2 and 4 "
                        "seconds before it asks you."),
         std::nullopt,
         {},
         C::remote},
        // 116
        {QStringLiteral("One Transfer at a Time"),
         QStringLiteral("Settings can queue copies and moves so that they run one after another instead of "
                        "all at once."),
         std::nullopt,
         {},
         C::fileOperations},
        // 117
        {QStringLiteral("Separate Upload and Download Limits"),
         QStringLiteral("Set one speed limit for uploads and another for downloads in Settings."),
         std::nullopt,
         {},
         C::remote},
        // 118
        {QStringLiteral("Organise Your Servers"),
         QStringLiteral("Put saved connections in groups and give them colours in the connection manager."),
         std::nullopt,
         {},
         C::remote},
        // 119
        {QStringLiteral("Pair a Server with a Local Folder"),
         QStringLiteral("A saved connection can remember a local folder that opens in the other pane "
                        "whenever you connect."),
         std::nullopt,
         {},
         C::remote},
        // 120
        {QStringLiteral("Copy a File's Web Address"),
         QStringLiteral("On a server with a base URL, right-click a file and copy its web address."),
         std::nullopt,
         {},
         C::remote},
        // 121
        {QStringLiteral("Your Terminal, Your Choice"),
         QStringLiteral("Choose the external terminal that Open in External Terminal starts in Settings."),
         std::nullopt,
         {},
         C::terminal},
        // 122
        {QStringLiteral("Your Favourite Diff Tool"),
         QStringLiteral("Settings can name an external program for comparing files, such as Meld or KDiff3."),
         std::nullopt,
         {},
         C::productivity},
        // 123
        {QStringLiteral("Safer Drag and Drop"),
         QStringLiteral("Settings can ask before a drag moves files, so a slip of the mouse moves nothing."),
         std::nullopt,
         {},
         C::customization},
        // 124
        {QStringLiteral("Right-Click to Select"),
         QStringLiteral("Settings can make a right click select items, as classic commanders do, instead of "
                        "opening the context menu at once."),
         std::nullopt,
         {},
         C::customization},
        // 125
        {QStringLiteral("Search Your Settings"),
         QStringLiteral("Press Ctrl+F in the Settings window to find a setting by name."),
         QStringLiteral("Ctrl+F"),
         {},
         C::customization},
        // 126
        {QStringLiteral("Type a Server Address"),
         QStringLiteral(
             "Press {shortcut} and type an address such as sftp://user@host/path to connect the pane there."),
         QStringLiteral("Ctrl+G"),
         {A::goTo},
         C::remote},
        // 127
        {QStringLiteral("Copy Straight Between Servers"),
         QStringLiteral("Copy from one server to another with a pane on each; the files go over the servers' "
                        "own link where they can."),
         std::nullopt,
         {},
         C::remote},
        // 128
        {QStringLiteral("Bigger List Text"),
         QStringLiteral("Press {shortcut} to make the file list's text bigger or smaller; Ctrl+Super+0 sets "
                        "it back to normal."),
         QStringLiteral("Ctrl+= / Ctrl+-"),
         {A::increaseListText, A::decreaseListText},
         C::views},
        // 129
        {QStringLiteral("Back and Forward with Your Mouse"),
         QStringLiteral(
             "The back and forward buttons of your mouse go back and forward in the pane's history."),
         std::nullopt,
         {},
         C::navigation},
        // 130
        {QStringLiteral("Search Inside Office Documents"),
         QStringLiteral(
             "The full search finds text inside PDF and office documents as well as plain text files."),
         QStringLiteral("Ctrl+Shift+F"),
         {A::fullSearch},
         C::search},
        // 131
        {QStringLiteral("Server Tabs Come Back"),
         QStringLiteral(
             "Tabs on servers are restored at the next start and reconnect through their saved connections."),
         std::nullopt,
         {},
         C::remote},
        // 132
        {QStringLiteral("Browse GitHub in a Pane"),
         QStringLiteral("Open a GitHub repository in a pane and browse its files without cloning it."),
         std::nullopt,
         {},
         C::productivity},
        // 133
        {QStringLiteral("Light Terminal Colours"),
         QStringLiteral("The terminal takes its colours from the theme, light ones included."),
         std::nullopt,
         {},
         C::terminal},
        // 134
        {QStringLiteral("Keep It Running"),
         QStringLiteral(
             "Settings can keep Quillmast running after its last window closes, so it opens again at once."),
         std::nullopt,
         {},
         C::customization},
        // 135
        {QStringLiteral("Show It from Any App"),
         QStringLiteral(
             "Set a global key in Settings to show or hide Quillmast from any application (on X11)."),
         std::nullopt,
         {},
         C::customization},
        // 136
        {QStringLiteral("Delete Without the Trash"),
         QStringLiteral(
             "Press {shortcut} to delete the selection for good, without the Trash. It asks first."),
         QStringLiteral("Shift+Del"),
         {A::deleteImmediately},
         C::fileOperations},
        // 137
        {QStringLiteral("Paste Asks Before Replacing"),
         QStringLiteral("Pasting or dropping files where some already exist shows the same choices as Copy: "
                        "Overwrite, Skip, Rename, Overwrite if Newer or Merge. Changed your mind? {shortcut} "
                        "takes it back, and replaced files come back from the Trash."),
         QStringLiteral("Ctrl+Z"),
         {A::undo},
         C::fileOperations},
        // 138
        {QStringLiteral("Edit Several Files at Once"),
         QStringLiteral("Select several files and press {shortcut} to open them all in your editor."),
         QStringLiteral("F4"),
         {A::editFile},
         C::fileOperations},
        // 139
        {QStringLiteral("Rearrange Your Tabs"),
         QStringLiteral("Drag a tab along the pane's tab bar to change the order of your tabs."),
         std::nullopt,
         {},
         C::navigation},
        // 140
        {QStringLiteral("Quick Open Looks in Subfolders"),
         QStringLiteral("Quick Open ({shortcut}) finds files in the subfolders of the current folder too, "
                        "not just the folder itself."),
         QStringLiteral("Ctrl+P"),
         {A::quickOpen},
         C::search},
        // 141
        {QStringLiteral("Servers Reconnect by Themselves"),
         QStringLiteral(
             "When a server connection drops, the pane reconnects by itself the next time you use it."),
         std::nullopt,
         {},
         C::remote},
        // 142
        {QStringLiteral("AWS SSO for S3"),
         QStringLiteral("S3 connections can sign in through AWS SSO profiles from your AWS configuration."),
         std::nullopt,
         {},
         C::remote},
        // 143
        {QStringLiteral("Pause a Big Copy"),
         QStringLiteral("Every copy and move has a Pause button in its progress panel; Resume carries on "
                        "where it stopped."),
         std::nullopt,
         {},
         C::fileOperations},
        // 144
        {QStringLiteral("Web-Friendly File Names"),
         QStringLiteral("Uploads can turn blanks and special characters in names into web-friendly ones, if "
                        "you choose so for the server."),
         std::nullopt,
         {},
         C::remote},
        // 145
        {QStringLiteral("Ledger Commander Keys"),
         QStringLiteral("The Ledger Commander preset puts the classic commander keys on the function keys "
                        "and leaves the letters for type-ahead."),
         std::nullopt,
         {},
         C::customization},
    };
    return tips;
}
