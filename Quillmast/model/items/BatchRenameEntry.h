#pragma once

#include "TessalCore/core/FileItem.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>

#include <qcoro/qcorotask.h>

class CommandRegistry;
class DualPaneController;
class UserPrompter;

// Batch Rename: the entry to the batch rename tool for the active pane's
// items, and the carrying out of the plan that tool hands back, one rename
// after another through the pane's provider, never over an existing item.
// A rename that fails asks whether to continue with the rest or stop. The
// tool itself is not part of Quillmast yet, so the command says so plainly
// instead of opening it. GUI thread only.
class BatchRenameEntry : public QObject
{
    Q_OBJECT

public:
    // An item and its new name, a plain file name.
    using Plan = QList<QPair<FileItem, QString>>;

    BatchRenameEntry(DualPaneController& panes, UserPrompter& prompter, QPointer<QObject> window,
                     QObject* parent = nullptr);

    // batchRename.
    void registerOn(CommandRegistry& registry);

    QCoro::Task<> showBatchRename();
    // Renames in plan order; returns when all are done or the user stopped.
    QCoro::Task<> performBatchRename(Plan plan);

private:
    DualPaneController& m_panes;
    UserPrompter& m_prompter;
    QPointer<QObject> m_window;
};
