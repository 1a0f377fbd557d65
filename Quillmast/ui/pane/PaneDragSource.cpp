/*
 * Answers the list at each drag start with new drag data, built from the rows and the location as
 * they are at that moment.
 */
#include "Quillmast/ui/pane/PaneDragSource.h"

#include "Quillmast/model/clipboard/ProviderInstances.h"
#include "Quillmast/model/items/ClipboardCommands.h"
#include "Quillmast/model/pane/PaneLocation.h"
#include "Quillmast/model/pane/PaneRowState.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneDragData.h"

PaneDragSource::PaneDragSource(const PaneRowState& rows, const PaneLocation& location, FileTableView& list)
    : m_rows(rows)
    , m_location(location)
{
    // The callback holds this object's address, so a copy of the source would not take over the
    // list's requests.
    list.setDragSource([this] { return dragData(); });
}

QMimeData* PaneDragSource::dragData() const
{
    const QList<FileItem> items = ClipboardCommands::itemsToCarry(m_rows);
    if (items.isEmpty() || !m_location.provider())
        return nullptr;
    return new PaneDragData(
        ClipboardCommands::formatsFor(items, m_location.provider(), false, ProviderInstances::shared()));
}
