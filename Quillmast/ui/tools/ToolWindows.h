#pragma once

#include "Quillmast/model/commands/WindowPart.h"
#include "Quillmast/model/items/BatchRenameEntry.h"
#include "Quillmast/model/tools/ToolEntryPoints.h"

#include <QObject>
#include <QPointer>

class BatchRenamePanel;
class DiskUsageAnalyzerPanel;
class DualPaneController;
class ProcessViewerPanel;
class UserPrompter;
class QWidget;

// The Process Viewer, the Disk Usage Analyzer and the Batch Rename window of
// a main window. The first two are made at their first show and reused
// after closing, keeping their filter and sort; each batch rename opens a
// new window and closes the one before. GUI thread only.
class ToolWindows : public QObject, public WindowPart
{
    Q_OBJECT

public:
    ToolWindows(DualPaneController& panes, UserPrompter& prompter, QWidget* window,
                QObject* parent = nullptr);
    ~ToolWindows() override;

    // The openers of showProcessViewer and showDiskUsageAnalyzer.
    void addOpenersTo(ToolEntryPoints& entries) override;

    void showProcessViewer();
    // Opens on folder when the active pane shows the local disk, else on
    // the home folder: the analyzer reads local paths only.
    void showDiskUsageAnalyzer(const QString& folder, ToolReporter report);
    void showBatchRename(const QList<FileItem>& items, std::function<void(BatchRenameEntry::Plan)> onRename);

    ProcessViewerPanel* processViewer() const;
    DiskUsageAnalyzerPanel* diskUsageAnalyzer() const;
    BatchRenamePanel* batchRenamePanel() const;

private:
    DualPaneController& m_panes;
    UserPrompter& m_prompter;
    QPointer<QWidget> m_window;
    QPointer<ProcessViewerPanel> m_processViewer;
    QPointer<DiskUsageAnalyzerPanel> m_diskUsage;
    QPointer<BatchRenamePanel> m_batchRename;
};
