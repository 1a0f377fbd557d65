#pragma once

#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/items/BatchRenameEntry.h"
#include "TessalCore/core/FileItem.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

class ArchiveBrowsing;
class ArchiveExtraction;
class ArchiveLoadingIndicator;
class BatchCommands;
class ClipboardAccess;
class CommandRegistry;
class CompareLaunch;
class DropstackTransfer;
class DualPaneController;
class FileCommands;
class OpeningCommands;
class PaneDrop;
class PasteAndDrop;
class PermissionsPrompter;
class QUrl;
class TagCommands;

// What only the window's widgets and its desktop give its commands. A
// command whose widget is missing is not built.
struct WindowWidgets
{
    // The permissions dialog; setPermissions is not built without it.
    PermissionsPrompter* permissions = nullptr;
    // The clipboard commands and the item actions are not built without it.
    ClipboardAccess* clipboard = nullptr;
    // Shows a local item in the desktop's file manager.
    std::function<void(const QString& localPath)> reveal;
    // Hands a web address to the default browser.
    std::function<void(const QUrl&)> openUrl;
    // Opens the tags editor for these paths; Tags… is unavailable without it.
    std::function<void(const QStringList& paths)> showTagsEditor;
    // Opens the built-in visual diff of two local files.
    std::function<void(const QString& left, const QString& right)> showBuiltInDiff;
    // Starts an external compare tool; a detached child when empty.
    std::function<void(const QString& program, const QStringList& arguments)> launchTool;
    // Opens the batch rename window; without it Batch Rename opens nothing.
    BatchRenameEntry::PanelOpener showBatchRename;
    // Shows or hides the drop stack's panel.
    std::function<void()> toggleDropstack;
    // The system's beep, for F4 on folders only.
    std::function<void()> beep;
    // Opens the create-archive sheet; Create Archive opens nothing without it.
    std::function<void(const QList<FileItem>& items, const QString& destination)> showCreateArchiveSheet;
    // What covers the window while an archive opens; nothing without it.
    ArchiveLoadingIndicator* archiveLoading = nullptr;
    // The view's own actions: the app tour, the terminal and preview
    // panels, the terminal's focus and its font size. Each command is built
    // only with its action.
    std::function<void()> takeTour;
    std::function<void()> toggleTerminal;
    std::function<void()> togglePreview;
    std::function<void()> focusTerminal;
    std::function<void()> increaseTerminalFont;
    std::function<void()> decreaseTerminalFont;
};

// The file commands of one main window, made from the window's context:
// new, rename and delete, the copy and move batches, paste and drop, undo
// and redo, put back, the cloud folders, select by pattern, copy and move
// under a new name, duplicate, links, Get Info, permissions, batch rename,
// the server archive commands, Compare Files, the item actions and tags,
// opening and editing, and the drop stack. It owns them and registers each under its command id, so
// keys, menus, the function-key bar and the context menu reach them; a test
// builds it without a window. GUI thread only.
class WindowCommands : public QObject
{
    Q_OBJECT

public:
    WindowCommands(DualPaneController& panes, WindowContext context, WindowWidgets widgets,
                   QObject* parent = nullptr);
    ~WindowCommands() override;

    void registerOn(CommandRegistry& registry);

    FileCommands& fileCommands() const { return *m_fileCommands; }
    BatchCommands& batches() const { return *m_batches; }
    PasteAndDrop& pasteAndDrop() const { return *m_paste; }
    // What the panes' views hand their drops to.
    PaneDrop& paneDrop() const { return *m_paneDrop; }
    OpeningCommands& opening() const { return *m_opening; }
    // Null without a drop stack.
    DropstackTransfer* dropstackTransfer() const { return m_dropstackTransfer; }
    CompareLaunch& compare() const { return *m_compare; }
    TagCommands& tags() const { return *m_tags; }
    ArchiveBrowsing& archiveBrowsing() const { return *m_archiveBrowsing; }
    ArchiveExtraction& archiveExtraction() const { return *m_archiveExtraction; }

private:
    void makeFileCommands(DualPaneController& panes);
    void makeItemTools(DualPaneController& panes);
    void makeTransfers(DualPaneController& panes);
    void makeItemActions(DualPaneController& panes);
    // Keeps the command, to be registered in the order it was made.
    template <typename Command> Command* keep(Command* command)
    {
        m_registrations.append([command](CommandRegistry& registry) { command->registerOn(registry); });
        return command;
    }

    WindowContext m_context;
    WindowWidgets m_widgets;
    QList<std::function<void(CommandRegistry&)>> m_registrations;
    FileCommands* m_fileCommands = nullptr;
    BatchCommands* m_batches = nullptr;
    CompareLaunch* m_compare = nullptr;
    PasteAndDrop* m_paste = nullptr;
    PaneDrop* m_paneDrop = nullptr;
    DropstackTransfer* m_dropstackTransfer = nullptr;
    TagCommands* m_tags = nullptr;
    OpeningCommands* m_opening = nullptr;
    ArchiveBrowsing* m_archiveBrowsing = nullptr;
    ArchiveExtraction* m_archiveExtraction = nullptr;
};
