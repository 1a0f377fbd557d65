/*
 * Searches for ESC, then judges the bytes after it with one flag, m_escapeOpen, that survives
 * calls, so an ESC ending one chunk pairs with an 8 opening the next.
 */
#include "Quillmast/model/terminal/CursorRestoreFinder.h"

namespace {

constexpr char kEscape = '\x1b';

// Intermediates and final bytes make the sequence another one; CAN and SUB
// cancel it.
bool keepsEscapeOpen(quint8 byte)
{
    // In ESC ( 8 the ( is 0x28 and closes the escape, while ESC itself, 0x1b, lies outside the
    // range and keeps it open.
    const bool partOfSequence = byte >= 0x20 && byte <= 0x7e;
    return !partOfSequence && byte != 0x18 && byte != 0x1a;
}

}  // namespace

qsizetype CursorRestoreFinder::nextRestoreEnd(QByteArrayView bytes, qsizetype from)
{
    qsizetype at = from;
    while (at < bytes.size()) {
        if (!m_escapeOpen) {
            at = bytes.indexOf(kEscape, at);
            if (at < 0)
                return -1;
            m_escapeOpen = true;
            ++at;
            continue;
        }
        const quint8 byte = quint8(bytes[at++]);
        if (byte == '8') {
            m_escapeOpen = false;
            return at;
        }
        m_escapeOpen = keepsEscapeOpen(byte);
    }
    return -1;
}
