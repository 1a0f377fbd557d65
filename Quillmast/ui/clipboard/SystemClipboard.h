/*
 * Lets code written against ClipboardAccess work on the desktop's clipboard, with no state kept
 * between calls.
 */
#pragma once

#include "Quillmast/model/clipboard/ClipboardAccess.h"

// The desktop's clipboard through QClipboard.
class SystemClipboard : public ClipboardAccess
{
public:
    ClipboardFormats read() const override;
    QString plainText() const override;
    void write(const ClipboardFormats& formats) override;
    void clear() override;
};
