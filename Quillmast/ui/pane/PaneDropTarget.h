#pragma once

#include "Quillmast/model/clipboard/ClipboardContent.h"

#include <QObject>
#include <QPointer>

#include <optional>

class FileTableView;
class PaneDrop;
class PaneManager;
class QDropEvent;
class QWidget;

// Makes a pane's list take dropped files: it decides, while a drag hovers,
// whether and how the pane would take it, marks the folder row it would
// go into, and on the drop takes it at once and hands the transfer to the
// pane drop to run afterwards. Without a pane drop the list takes nothing.
class PaneDropTarget : public QObject
{
    Q_OBJECT

public:
    PaneDropTarget(PaneManager& pane, FileTableView& list, QObject* parent = nullptr);

    void setPaneDrop(PaneDrop* drop);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Proposal
    {
        QString folder;
        bool isMove = false;
        // The folder row it goes into; -1 for the pane's own folder.
        int row = -1;
    };

    std::optional<Proposal> proposalFor(const QDropEvent& event, const ClipboardContent& content) const;
    bool hover(QDropEvent& event);
    void drop(QDropEvent& event);

    PaneManager& m_pane;
    FileTableView& m_list;
    QPointer<QWidget> m_viewport;
    QPointer<PaneDrop> m_drop;
    // What the drag over the list carries, read when it entered.
    ClipboardContent m_hovering;
};
