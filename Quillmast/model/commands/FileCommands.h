#pragma once

#include "Quillmast/model/alerts/FileOperationType.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

class CommandRegistry;
class DualPaneController;
class FileItem;
class FileOperationUndoManager;
class FolderSizeCache;
class PaneManager;
class UserDefaults;
class UserPrompter;

// What the file commands use; the window is the one their questions are sheets of.
struct FileCommandServices
{
    UserPrompter* prompter = nullptr;
    UserDefaults* defaults = nullptr;
    FolderSizeCache* folderSizes = nullptr;
    FileOperationUndoManager* undo = nullptr;
    QPointer<QObject> window;
};

// New folder, rename and delete in the active pane. Each asks first (the
// name, or the confirmation with the selection's size), does the work on
// the I/O pool through the pane's provider, offers Retry, Skip, Skip All
// and Abort for an item that fails, records undo for the local disk and
// refreshes the pane. GUI thread only.
class FileCommands : public QObject
{
    Q_OBJECT

public:
    FileCommands(DualPaneController& panes, FileCommandServices services, QObject* parent = nullptr);

    // makeDirectory, rename, deleteFiles (to the Trash where the volume has
    // one) and deleteImmediately.
    void registerOn(CommandRegistry& registry);

    QCoro::Task<> makeDirectory();
    QCoro::Task<> renameCursorItem();
    QCoro::Task<> deleteSelection(bool permanently);

    // Whether a typed name names one item in the folder: not empty, no "/",
    // no NUL, not "." or "..".
    static bool isUsableName(const QString& name);

private:
    enum class Outcome { done, skipped, aborted };

    // The selected items, else the cursor's; never the parent-folder row.
    static QList<FileItem> itemsToDelete(const PaneManager& pane);
    // Runs step on the I/O pool until it succeeds or the user gives up on it.
    QCoro::Task<Outcome> attempt(std::function<void()> step, FileItem item, FileOperationType operation,
                                 bool* skipAll);
    QCoro::Task<> refuseName(QString name);

    DualPaneController& m_panes;
    FileCommandServices m_services;
};
