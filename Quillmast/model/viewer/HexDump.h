#pragma once

#include <QByteArrayView>
#include <QString>

// The viewer's hex dump: per 16 bytes one line of the offset ("%08X"), the
// bytes in two groups of eight and the printable ASCII column, every line
// ending with a line feed. A full line is rowWidth characters before it.
class HexDump
{
public:
    static constexpr int bytesPerRow = 16;
    static constexpr int rowWidth = 78;

    // The one row of up to 16 bytes at offset, without its line feed.
    static QString row(qint64 offset, QByteArrayView bytes);
    // Every row of bytes, whose first byte is at offset.
    static QString dump(QByteArrayView bytes, qint64 offset = 0);
    // How many rows a file of size bytes dumps to.
    static qint64 rowCount(qint64 size) { return (size + bytesPerRow - 1) / bytesPerRow; }
};
