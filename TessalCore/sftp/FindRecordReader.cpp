/*
 * Turns a byte stream of NUL-ended records into directory entries. append() cuts the stream at
 * each NUL and hands every complete record to parseRecord(), while the bytes after the last NUL
 * wait in m_pending for the next call. The order of fields in printfFormat() and the indexes in
 * parseRecord() must change together.
 */
#include "TessalCore/sftp/FindRecordReader.h"

#include "TessalCore/core/PathCodec.h"

#include <QTimeZone>

namespace {

constexpr int kFields = 4;

// A decimal count of seconds, its fraction dropped ("1546646400.25",
// "-3.5"): whole seconds, as the SFTP protocol gives them.
std::optional<qint64> wholeSeconds(QByteArrayView text)
{
    const qsizetype point = text.indexOf('.');
    bool ok = false;
    const qint64 seconds = text.first(point < 0 ? text.size() : point).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return seconds;
}

std::optional<quint16> octalMode(QByteArrayView text)
{
    bool ok = false;
    const uint mode = text.toUInt(&ok, 8);
    if (!ok || text.startsWith('+') || text.startsWith('-'))
        return std::nullopt;
    // Only the nine rwx bits are kept: "4755" becomes 0755.
    return quint16(mode & 0777);
}

}  // namespace

QString FindRecordReader::printfFormat()
{
    // The doubled backslash leaves "\0" in the string for find to turn into a NUL; a real NUL here
    // would not survive as part of a command argument.
    return QStringLiteral("%y %m %s %T@ %f\\0");
}

QList<RemoteEntry> FindRecordReader::append(QByteArrayView bytes)
{
    QList<RemoteEntry> entries;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = bytes.indexOf('\0', start);
        if (end < 0)
            break;
        QByteArrayView record = bytes.sliced(start, end - start);
        // Declared outside the branch because record may view its bytes until parseRecord()
        // returns. If "f 644 1" is pending and "2 0 a" with its NUL arrives, joined holds "f 644
        // 12 0 a".
        QByteArray joined;
        if (!m_pending.isEmpty()) {
            joined = std::exchange(m_pending, QByteArray());
            joined.append(record);
            record = joined;
        }
        if (std::optional<RemoteEntry> entry = parseRecord(record))
            entries.append(std::move(*entry));
        start = end + 1;
    }
    m_pending.append(bytes.sliced(start));
    return entries;
}

std::optional<RemoteEntry> FindRecordReader::parseRecord(QByteArrayView record)
{
    QByteArrayView fields[kFields];
    qsizetype at = 0;
    for (QByteArrayView& field : fields) {
        const qsizetype space = record.indexOf(' ', at);
        // Catches both a missing space (-1) and an empty field. Only four spaces are consumed, so
        // the rest, spaces included, is the name.
        if (space <= at)
            return std::nullopt;
        field = record.sliced(at, space - at);
        at = space + 1;
    }
    const QByteArrayView name = record.sliced(at);
    const std::optional<quint16> mode = octalMode(fields[1]);
    bool sizeOK = false;
    const qint64 size = fields[2].toLongLong(&sizeOK);
    const std::optional<qint64> seconds = wholeSeconds(fields[3]);
    if (fields[0].size() != 1 || name.isEmpty() || !mode || !sizeOK || size < 0 || !seconds)
        return std::nullopt;
    RemoteEntry entry;
    entry.name = PathCodec::decode(name);
    // Types other than "d" and "l" leave both flags false.
    entry.isDirectory = fields[0] == "d";
    entry.isSymlink = fields[0] == "l";
    entry.permissions = *mode;
    entry.size = size;
    entry.modified = QDateTime::fromSecsSinceEpoch(*seconds, QTimeZone::utc());
    return entry;
}
