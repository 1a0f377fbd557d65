#include "Quillmast/ui/pane/PaneDragSource.h"

#include "Quillmast/model/clipboard/ClipboardCommands.h"
#include "Quillmast/model/clipboard/ProviderInstances.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneDragData.h"

PaneDragSource::PaneDragSource(const PaneManager& pane, FileTableView& list)
    : m_pane(pane)
{
    list.setDragSource([this] { return dragData(); });
}

QMimeData* PaneDragSource::dragData() const
{
    const QList<FileItem> items = ClipboardCommands::itemsToCarry(m_pane);
    if (items.isEmpty() || !m_pane.provider())
        return nullptr;
    return new PaneDragData(
        ClipboardCommands::formatsFor(items, m_pane.provider(), false, ProviderInstances::shared()));
}
