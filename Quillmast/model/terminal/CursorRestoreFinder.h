#pragma once

#include <QByteArrayView>

// Finds where libvterm will restore a saved cursor (DECRC), wherever the
// output is cut. The sequence is not always the two bytes ESC 8: inside an
// escape sequence libvterm runs C0 controls and passes over DEL and every
// byte from 0x80 up, so ESC CR 8 and ESC 0xFF 8 restore as well. CAN and
// SUB end the sequence, as do intermediates and other final bytes; another
// ESC starts a new one.
class CursorRestoreFinder
{
public:
    // The index just past the next restore at or after `from`, or -1 when
    // the bytes hold no more; an escape left open at the end carries over
    // to the next call.
    qsizetype nextRestoreEnd(QByteArrayView bytes, qsizetype from);

private:
    bool m_escapeOpen = false;
};
