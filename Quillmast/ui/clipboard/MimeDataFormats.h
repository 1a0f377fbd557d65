#pragma once

#include "Quillmast/model/clipboard/ClipboardFormats.h"

class QMimeData;

// Copies between Qt's QMimeData and the model's plain clipboard formats.
class MimeDataFormats
{
public:
    // A new QMimeData holding every format; the caller owns it.
    static QMimeData* toMimeData(const ClipboardFormats& formats);
    // Only the file formats the model reads, so a large picture on the
    // clipboard is never fetched to decide about a paste.
    static ClipboardFormats fromMimeData(const QMimeData* data);
};
