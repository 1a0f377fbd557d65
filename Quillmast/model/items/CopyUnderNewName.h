#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

class BatchCommands;
class CommandRegistry;
class DualPaneController;

// Copy to Other Pane As… and Move to Other Pane As…: one item of the
// active pane goes to the other pane's folder under a name the user types,
// so no rename is needed afterwards. The copy or move itself is the batch's,
// with its conflicts, failures, progress, cancel and undo. GUI thread only.
class CopyUnderNewName : public QObject
{
    Q_OBJECT

public:
    CopyUnderNewName(DualPaneController& panes, BatchCommands& batches, QObject* parent = nullptr);

    // copyToPaneAs and moveToPaneAs.
    void registerOn(CommandRegistry& registry);

    QCoro::Task<> copyToOtherPaneAs(bool move);

private:
    DualPaneController& m_panes;
    BatchCommands& m_batches;
};
