#pragma once

#include "Quillmast/model/clipboard/ClipboardFormats.h"

// The system clipboard as the file commands use it; the application's
// reads and writes QClipboard, tests keep the formats in memory.
class ClipboardAccess
{
public:
    virtual ~ClipboardAccess() = default;

    virtual ClipboardFormats read() const = 0;
    // The plain text the clipboard holds; empty when it holds none.
    virtual QString plainText() const
    {
        const ClipboardFormats formats = read();
        return QString::fromUtf8(formats.data.value(QStringLiteral("text/plain;charset=utf-8"),
                                                    formats.data.value(QStringLiteral("text/plain"))));
    }
    // Replaces everything the clipboard held.
    virtual void write(const ClipboardFormats& formats) = 0;
    virtual void clear() = 0;
};
