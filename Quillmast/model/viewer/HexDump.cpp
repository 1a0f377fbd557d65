/*
 * Formats bytes as hex dump text. dump cuts its input into pieces of up to 16 bytes and has row
 * lay out each one, adding the line feed that row leaves out, so a row drawn alone reads the same
 * as in a dump.
 */
#include "Quillmast/model/viewer/HexDump.h"

namespace {

constexpr char digits[] = "0123456789ABCDEF";

}  // namespace

QString HexDump::row(qint64 offset, QByteArrayView bytes)
{
    const qsizetype count = std::min<qsizetype>(bytes.size(), bytesPerRow);
    QString line = QString::number(quint64(offset), 16).toUpper().rightJustified(8, QLatin1Char('0'));
    // A full row is 8 offset digits, 2 blanks, 16 * 3 for the bytes, 1 gap, 2 for the opening bar,
    // 16 characters and 1 closing bar: 78.
    line.reserve(rowWidth);
    line += QLatin1String("  ");
    for (int i = 0; i < bytesPerRow; ++i) {
        if (i < count) {
            const auto byte = quint8(bytes[i]);
            line += QLatin1Char(digits[byte >> 4]);
            line += QLatin1Char(digits[byte & 0xF]);
            line += QLatin1Char(' ');
        } else {
            // As wide as a byte's two digits and blank, so the text column of a short last row
            // still lines up.
            line += QLatin1String("   ");
        }
        if (i == 7)
            line += QLatin1Char(' ');
    }
    line += QLatin1String(" |");
    for (qsizetype i = 0; i < count; ++i) {
        const auto byte = quint8(bytes[i]);
        // Control bytes become dots, so a line feed in the file cannot break the row.
        line += byte >= 0x20 && byte <= 0x7E ? QLatin1Char(char(byte)) : QLatin1Char('.');
    }
    line += QLatin1Char('|');
    return line;
}

QString HexDump::dump(QByteArrayView bytes, qint64 offset)
{
    QString text;
    text.reserve(rowCount(bytes.size()) * (rowWidth + 1));
    for (qsizetype at = 0; at < bytes.size(); at += bytesPerRow) {
        text += row(offset + at, bytes.sliced(at, std::min<qsizetype>(bytesPerRow, bytes.size() - at)));
        text += QLatin1Char('\n');
    }
    return text;
}
