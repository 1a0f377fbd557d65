/*
 * Fills the mime data with one entry per clipboard format, keyed by its MIME type.
 */
#include "Quillmast/ui/pane/PaneDragData.h"

#include "Quillmast/model/clipboard/ClipboardFormats.h"

PaneDragData::PaneDragData(const ClipboardFormats& formats)
{
    for (auto it = formats.data.begin(); it != formats.data.end(); ++it)
        setData(it.key(), it.value());
}
