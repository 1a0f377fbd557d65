#pragma once

#include "TessalCore/core/FileItem.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>

class CommandRegistry;
class DualPaneController;
class UserPrompter;

// Batch Rename: the entry to the batch rename tool for the active pane's
// items, and the carrying out of the plan that tool hands back, one rename
// after another through the pane's provider, never over an existing item.
// A rename that fails asks whether to continue with the rest or stop.
// GUI thread only.
class BatchRenameEntry : public QObject
{
    Q_OBJECT

public:
    // An item and its new name, a plain file name.
    using Plan = QList<QPair<FileItem, QString>>;
    // Opens the batch rename window for the items; it calls back with the
    // plan when the user confirms, not at all when they cancel.
    using PanelOpener = std::function<void(const QList<FileItem>& items, std::function<void(Plan)> onRename)>;

    BatchRenameEntry(DualPaneController& panes, UserPrompter& prompter, QPointer<QObject> window,
                     PanelOpener openPanel = {}, QObject* parent = nullptr);

    // batchRename.
    void registerOn(CommandRegistry& registry);

    QCoro::Task<> showBatchRename();
    // Renames in plan order; returns when all are done or the user stopped.
    QCoro::Task<> performBatchRename(Plan plan);

private:
    DualPaneController& m_panes;
    UserPrompter& m_prompter;
    QPointer<QObject> m_window;
    PanelOpener m_openPanel;
};
