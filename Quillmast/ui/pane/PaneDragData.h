#pragma once

#include <QMimeData>

struct ClipboardFormats;

// What a drag out of a pane's list carries. A drop in this process gets
// this very object, so its type tells that the drag comes from a pane,
// which no other application can pretend.
class PaneDragData : public QMimeData
{
    Q_OBJECT

public:
    explicit PaneDragData(const ClipboardFormats& formats);
};
