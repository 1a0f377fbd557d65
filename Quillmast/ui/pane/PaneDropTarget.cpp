/*
 * Turns the drag events of the list's viewport into a proposal: the folder, copy or move, and the
 * row to mark. Entering decodes the data into m_hovering, each move tests that content against the
 * spot under the pointer, and the drop decodes its own data and decides anew. Hover and drop both
 * go through proposalFor, so they follow the same rules. The transfer starts from the event loop,
 * after the drop event has returned.
 */
#include "Quillmast/ui/pane/PaneDropTarget.h"

#include "Quillmast/model/clipboard/ClipboardCodec.h"
#include "Quillmast/model/clipboard/PaneDrop.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/ui/clipboard/MimeDataFormats.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneDragData.h"
#include "TessalCore/core/FileItem.h"

#include <QDropEvent>
#include <QTimer>

PaneDropTarget::PaneDropTarget(PaneManager& pane, FileTableView& list, QObject* parent)
    : QObject(parent)
    , m_pane(pane)
    , m_list(list)
    , m_viewport(list.viewport())
{
    m_list.setAcceptDrops(true);
    m_viewport->setAcceptDrops(true);
    // The filter consumes the four drag events whether it takes or refuses them, so the viewport
    // does not handle them itself.
    m_viewport->installEventFilter(this);
}

void PaneDropTarget::setPaneDrop(PaneDrop* drop)
{
    m_drop = drop;
}

bool PaneDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    // The list may be half destroyed when its viewport's last events arrive.
    if (watched != m_viewport)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto& enter = static_cast<QDropEvent&>(*event);
        // Read once: another application's data crosses the display server on every read.
        m_hovering = ClipboardCodec::decode(MimeDataFormats::fromMimeData(enter.mimeData()));
        // Taken in, so every later move decides for its own spot.
        if (!hover(enter) && m_drop && !m_hovering.isEmpty())
            enter.accept();
        return true;
    }
    case QEvent::DragMove: hover(static_cast<QDropEvent&>(*event)); return true;
    case QEvent::DragLeave:
        m_hovering = {};
        m_list.setDropRow(-1);
        return true;
    case QEvent::Drop: drop(static_cast<QDropEvent&>(*event)); return true;
    default: return false;
    }
}

std::optional<PaneDropTarget::Proposal> PaneDropTarget::proposalFor(const QDropEvent& event,
                                                                    const ClipboardContent& content) const
{
    if (!m_drop || content.isEmpty())
        return std::nullopt;
    const int row = m_list.rowAt(event.position().toPoint().y());
    const std::optional<QString> folder = PaneDrop::targetFolder(m_pane, row);
    if (!folder || !m_drop->accepts(content, m_pane, *folder))
        return std::nullopt;
    // What decides between move and copy: whether the mime object is this process's own pane drag,
    // whether the source offers a move, and whether Alt or Ctrl is held.
    const PaneDrop::Source source{
        qobject_cast<const PaneDragData*>(event.mimeData()) != nullptr,
        event.possibleActions().testFlag(Qt::MoveAction),
        (event.modifiers() & (Qt::AltModifier | Qt::ControlModifier)) != 0,
    };
    const QList<FileItem>& rows = m_pane.filteredItems();
    // A spot outside the rows or on a group header marks no row, though the drop may still have a
    // folder to go to.
    const bool onFolderRow = row >= 0 && row < rows.size() && !rows.at(row).isGroupHeader();
    return Proposal{*folder, PaneDrop::isMove(source), onFolderRow ? row : -1};
}

bool PaneDropTarget::hover(QDropEvent& event)
{
    const std::optional<Proposal> proposal = proposalFor(event, m_hovering);
    m_list.setDropRow(proposal ? proposal->row : -1);
    if (!proposal) {
        event.ignore();
        return false;
    }
    // accept, unlike acceptProposedAction, keeps the action set here instead of the one the drag
    // proposed.
    event.setDropAction(proposal->isMove ? Qt::MoveAction : Qt::CopyAction);
    event.accept();
    return true;
}

void PaneDropTarget::drop(QDropEvent& event)
{
    m_hovering = {};
    m_list.setDropRow(-1);
    ClipboardContent content = ClipboardCodec::decode(MimeDataFormats::fromMimeData(event.mimeData()));
    const std::optional<Proposal> proposal = proposalFor(event, content);
    if (!proposal) {
        event.ignore();
        return;
    }
    event.setDropAction(proposal->isMove ? Qt::MoveAction : Qt::CopyAction);
    event.accept();
    // The drag ends first; the question and the transfer follow.
    QTimer::singleShot(0, m_drop,
                       [drop = m_drop, pane = QPointer<PaneManager>(&m_pane), content = std::move(content),
                        proposal = *proposal]() {
                           if (drop && pane)
                               drop->carryOut(content, proposal.folder, *pane, proposal.isMove);
                       });
}
