#pragma once

#include "TessalCore/core/FileItem.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

class CommandRegistry;
class DualPaneController;
class FolderSyncWindow;
class PaneManager;
class SplitCombineManager;
class SyncletManager;
class UserPrompter;
class QWidget;

// Folder Sync, Split File and Combine Files of a main window: the one Folder
// Sync window (opening it again closes the earlier one) for the two panes'
// local folders, and the split and combine runs of a local pane's item.
// Panes that are not on this computer get a notice instead. GUI thread only.
class FileToolWindows : public QObject
{
    Q_OBJECT

public:
    FileToolWindows(DualPaneController& panes, UserPrompter& prompter, QWidget* window,
                    SyncletManager* synclets = nullptr, QObject* parent = nullptr);
    ~FileToolWindows() override;

    // showFolderSync, showSplitFile and showCombineFiles; the context menu's
    // rows pass the item's path as their argument.
    void registerOn(CommandRegistry& registry);

    QCoro::Task<> showFolderSync();
    QCoro::Task<> showSplitFile(QString path = {});
    QCoro::Task<> showCombineFiles(QString path = {});

    // The Folder Sync window while it is open.
    FolderSyncWindow* folderSyncWindow() const;
    SplitCombineManager& splitCombine() const { return *m_splitCombine; }

private:
    std::optional<FileItem> itemFor(const QString& path) const;
    QCoro::Task<> tellLocalOnly(QString action);

    DualPaneController& m_panes;
    UserPrompter& m_prompter;
    QPointer<QWidget> m_window;
    SyncletManager& m_synclets;
    SplitCombineManager* m_splitCombine;
    QPointer<FolderSyncWindow> m_syncWindow;
};
