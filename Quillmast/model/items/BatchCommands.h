#pragma once

#include "Quillmast/model/alerts/FileOperationType.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/batch/BatchRequest.h"

#include <QObject>

#include <qcoro/qcorotask.h>

class CommandRegistry;
class DualPaneController;

// F5 and F6: copy or move the active pane's selection, else its cursor
// item, into the other pane's folder as one supervised batch, and show
// what was skipped without asking in the status bar. Copy and Move As,
// Duplicate and New Folder with Selection run through the same batches.
// GUI thread only.
class BatchCommands : public QObject
{
    Q_OBJECT

public:
    BatchCommands(DualPaneController& panes, WindowContext services, QObject* parent = nullptr);

    // copyToPane and moveToPane, available while there is an item to carry.
    void registerOn(CommandRegistry& registry);

    // The created (a move: reached) paths. A request with one item and its
    // new name is a copy or move under that name.
    QCoro::Task<QStringList> copySelectedToOtherPane(BatchRequest request = {});
    QCoro::Task<QStringList> moveSelectedToOtherPane(BatchRequest request = {});

    // What the batches use, for the commands that run through them.
    const WindowContext& services() const { return m_services; }

private:
    QCoro::Task<BatchResult> runBatch(FileOperationType operation, BatchRequest request);

    DualPaneController& m_panes;
    WindowContext m_services;
};
