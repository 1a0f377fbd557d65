#pragma once

#include "Quillmast/ui/files/VisualDiffWindow.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class BatchCommands;
class CommandRegistry;
class CompareLaunch;
class DualPaneController;
class FileOperationUndoManager;
class GitDiffCommand;
class ItemTransfer;
class PermissionsPrompter;
class UserDefaults;
class UserPrompter;

// What the window's further file commands take from it.
struct PaneFileToolServices
{
    // The window's copy and move batches, which Copy As and Duplicate run through.
    BatchCommands* batches = nullptr;
    UserPrompter* prompter = nullptr;
    FileOperationUndoManager* undo = nullptr;
    ItemTransfer* transfer = nullptr;
    UserDefaults* defaults = nullptr;
    // The permissions dialog over the window when null.
    PermissionsPrompter* permissions = nullptr;
    // Shows a local item in the desktop's file manager; revealInDesktop when empty.
    std::function<void(const QString& localPath)> reveal;
    // Starts an external compare tool; a detached child when empty.
    std::function<void(const QString& program, const QStringList& arguments)> launch;
    QPointer<QObject> window;
};

// The file commands of a main window beyond new, rename and delete: select
// by pattern, copy and move under a new name, duplicate, new folder with
// selection, links, Get Info, Compare Files with the built-in visual diff,
// the Git diff of a file, permissions, the batch rename entry and the archive commands of SFTP
// panes, each registered under its
// command id so keys, menus and the context menu reach it.
class PaneFileTools : public QObject
{
    Q_OBJECT

public:
    PaneFileTools(DualPaneController& panes, PaneFileToolServices services, QObject* parent = nullptr);
    ~PaneFileTools() override;

    void registerOn(CommandRegistry& registry);

    CompareLaunch& compare() const { return *m_compare; }
    GitDiffCommand& gitDiff() const { return *m_gitDiff; }
    // The built-in diff's window once a comparison opened it; null before.
    VisualDiffWindow* visualDiff() const { return m_visualDiff; }

private:
    void showVisualDiff(const QString& left, const QString& right);

    DualPaneController& m_panes;
    PaneFileToolServices m_services;
    std::unique_ptr<PermissionsPrompter> m_ownPermissions;
    CompareLaunch* m_compare = nullptr;
    GitDiffCommand* m_gitDiff = nullptr;
    QPointer<VisualDiffWindow> m_visualDiff;
};
