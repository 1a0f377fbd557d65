#pragma once

#include "Quillmast/model/commands/ItemTransferRun.h"

#include <QObject>

class CommandRegistry;
class DualPaneController;

// Copy to Other Pane As… and Move to Other Pane As…: one item of the
// active pane goes to the other pane's folder under a name the user types,
// so no rename is needed afterwards. Conflicts at the new name, failures,
// progress and undo are the item transfer run's. GUI thread only.
class CopyUnderNewName : public QObject
{
    Q_OBJECT

public:
    CopyUnderNewName(DualPaneController& panes, ItemTransferRunServices services, QObject* parent = nullptr);

    // copyToPaneAs and moveToPaneAs.
    void registerOn(CommandRegistry& registry);

    QCoro::Task<> copyToOtherPaneAs(bool move);

private:
    DualPaneController& m_panes;
    ItemTransferRunServices m_services;
};
