#pragma once

#include "Quillmast/model/commands/WindowPart.h"
#include "Quillmast/model/tools/ToolEntryPoints.h"
#include "TessalCore/core/FileItem.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

class DualPaneController;
class FolderSyncWindow;
class PaneManager;
class SplitCombineManager;
class SyncletManager;
class UserPrompter;
class QWidget;

// Folder Sync, Split File and Combine Files of a main window, opened through
// its tool entry points: the one Folder Sync window (opening it again closes
// the earlier one) for the two panes' local folders, and the split and
// combine runs of the item the entry points hand over. GUI thread only.
class FileToolWindows : public QObject, public WindowPart
{
    Q_OBJECT

public:
    FileToolWindows(DualPaneController& panes, UserPrompter& prompter, QWidget* window,
                    SyncletManager* synclets = nullptr, QObject* parent = nullptr);
    ~FileToolWindows() override;

    // The openers of showFolderSync, showSplitFile and showCombineFiles.
    void addOpenersTo(ToolEntryPoints& entries) override;

    QCoro::Task<> showFolderSync(ToolReporter report);
    QCoro::Task<> showSplitFile(FileItem item, ToolReporter report);
    QCoro::Task<> showCombineFiles(FileItem item, ToolReporter report);

    // The Folder Sync window while it is open.
    FolderSyncWindow* folderSyncWindow() const;
    SplitCombineManager& splitCombine() const { return *m_splitCombine; }

private:
    DualPaneController& m_panes;
    UserPrompter& m_prompter;
    QPointer<QWidget> m_window;
    SyncletManager& m_synclets;
    SplitCombineManager* m_splitCombine;
    QPointer<FolderSyncWindow> m_syncWindow;
};
