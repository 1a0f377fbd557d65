#pragma once

class FileTableView;
class PaneLocation;
class PaneRowState;
class QMimeData;

// Starts the drags out of a pane's list: they carry the items a clipboard
// copy would take, as the pane's own drag data.
class PaneDragSource
{
public:
    // Makes the list ask this source whenever a drag starts; the source
    // outlives the list's drags.
    PaneDragSource(const PaneRowState& rows, const PaneLocation& location, FileTableView& list);

    // What a drag starting now carries; null with nothing to carry or no
    // provider. The caller owns it.
    QMimeData* dragData() const;

private:
    const PaneRowState& m_rows;
    const PaneLocation& m_location;
};
