#pragma once

#include "Quillmast/model/clipboard/ClipboardFormats.h"

// The system clipboard as the file commands use it; the application's
// reads and writes QClipboard, tests keep the formats in memory.
class ClipboardAccess
{
public:
    virtual ~ClipboardAccess() = default;

    virtual ClipboardFormats read() const = 0;
    // Replaces everything the clipboard held.
    virtual void write(const ClipboardFormats& formats) = 0;
    virtual void clear() = 0;
};
