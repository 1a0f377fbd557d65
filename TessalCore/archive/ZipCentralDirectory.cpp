/*
 * Works from the end of the file backwards. directoryOf() finds the end record in the file's tail,
 * goes on to the zip64 record when a field there is all ones, and checks the resulting range.
 * read() then loads the whole directory at once and turns its records into entries one after
 * another, with readExtras() replacing oversized values and supplying a better date. Numbers and
 * slices are taken through Fields, so a length that overruns its buffer ends in Damaged instead of
 * a stray read.
 */
#include "TessalCore/archive/ZipCentralDirectory.h"

#include "TessalCore/core/PathCodec.h"

#include <QTimeZone>

#include <algorithm>

#include <sys/stat.h>

namespace {

constexpr qint64 kEndRecordBytes = 22;
// The comment's length is a 16-bit field, which limits how far from the file's end the end record
// can start.
constexpr qint64 kLongestComment = 0xFFFF;
constexpr qint64 kLocatorBytes = 20;
constexpr qint64 kZip64EndBytes = 56;
constexpr qint64 kRecordBytes = 46;
constexpr quint32 kUnset32 = 0xFFFFFFFF;
constexpr quint16 kUnixHost = 3;
constexpr quint16 kEncryptedFlag = 0x0001;
constexpr quint16 kZip64Extra = 0x0001;
constexpr quint16 kTimestampExtra = 0x5455;

using Damaged = ZipCentralDirectory::Damaged;

// Little-endian fields of a record held in memory; a field past its end is
// the record's damage.
class Fields
{
public:
    explicit Fields(QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }

    qsizetype size() const { return m_bytes.size(); }
    // Builds the value from its highest byte down: the bytes 34 12 read with width 2 give 0x1234.
    quint64 number(qsizetype at, int width) const
    {
        if (at < 0 || at + width > m_bytes.size())
            throw Damaged("Central directory record is truncated");
        quint64 value = 0;
        for (int i = width - 1; i >= 0; --i)
            value = (value << 8) | quint8(m_bytes[at + i]);
        return value;
    }
    quint16 u16(qsizetype at) const { return quint16(number(at, 2)); }
    quint32 u32(qsizetype at) const { return quint32(number(at, 4)); }
    quint64 u64(qsizetype at) const { return number(at, 8); }
    QByteArrayView slice(qsizetype at, qsizetype length) const
    {
        if (at < 0 || length < 0 || at + length > m_bytes.size())
            throw Damaged("Central directory record is truncated");
        return m_bytes.sliced(at, length);
    }

private:
    // A view, not a copy: the buffer behind it must outlive this object and the slices taken from
    // it.
    QByteArrayView m_bytes;
};

struct Directory
{
    qint64 offset = 0;
    qint64 size = 0;
    quint64 count = 0;
};

// Searches backwards, so the last fitting record wins. In a 100-byte tail without a comment the
// first try is at 78, and 78 + 22 + 0 = 100 fits. A tail under 22 bytes never enters the loop and
// is reported as having no directory.
qint64 endRecordAt(const QByteArray& tail)
{
    for (qsizetype at = tail.size() - kEndRecordBytes; at >= 0; --at) {
        if (tail.at(at) != 'P' || !QByteArrayView(tail).sliced(at).startsWith("PK\x05\x06"))
            continue;
        const quint16 comment = Fields(tail).u16(at + 20);
        // A signature inside the comment would promise more bytes than follow.
        if (at + kEndRecordBytes + comment <= tail.size())
            return at;
    }
    throw Damaged("End of central directory not found");
}

Directory zip64Directory(qint64 locatorAt, qint64 fileSize, const ZipCentralDirectory::Reader& reader)
{
    // The locator sits directly before the end record, so a negative position means the file has
    // no room for one.
    if (locatorAt < 0)
        throw Damaged("Zip64 end of central directory locator not found");
    const QByteArray locator = reader(locatorAt, kLocatorBytes);
    if (!locator.startsWith("PK\x06\x07") || locator.size() < kLocatorBytes)
        throw Damaged("Zip64 end of central directory locator not found");
    const quint64 endAt = Fields(locator).u64(8);
    // The zip64 record comes before its locator. Comparing unsigned values first also keeps the
    // cast to qint64 below from turning negative.
    if (endAt > quint64(locatorAt))
        throw Damaged("Zip64 end of central directory is out of bounds");
    const QByteArray end = reader(qint64(endAt), kZip64EndBytes);
    if (!end.startsWith("PK\x06\x06") || end.size() < kZip64EndBytes)
        throw Damaged("Zip64 end of central directory not found");
    const Fields fields(end);
    const quint64 size = fields.u64(40);
    const quint64 offset = fields.u64(48);
    // Both values are compared while still unsigned, so neither can become a negative offset or
    // size when converted.
    if (size > quint64(fileSize) || offset > quint64(fileSize))
        throw Damaged("Central directory is out of bounds");
    return {qint64(offset), qint64(size), fields.u64(32)};
}

Directory directoryOf(qint64 fileSize, const ZipCentralDirectory::Reader& reader)
{
    // Reads just enough to hold the longest possible comment: for a file of 100000 bytes the tail
    // starts at 100000 - 22 - 65535 = 34443. A smaller file is read from 0.
    const qint64 tailStart = std::max<qint64>(0, fileSize - kEndRecordBytes - kLongestComment);
    const QByteArray tail = reader(tailStart, fileSize - tailStart);
    const qint64 endAt = endRecordAt(tail);
    const Fields end(QByteArrayView(tail).sliced(endAt));
    Directory directory{end.u32(16), end.u32(12), end.u16(10)};
    // One field of all ones is enough to switch, and all three values then come from the zip64
    // record.
    if (directory.count == 0xFFFF || quint32(directory.size) == kUnset32
        || quint32(directory.offset) == kUnset32)
        directory = zip64Directory(tailStart + endAt - kLocatorBytes, fileSize, reader);
    // The directory has to end before the end record, whose position in the file is tailStart +
    // endAt. The size limit below is tested before read() asks for the bytes.
    if (directory.offset + directory.size > tailStart + endAt)
        throw Damaged("Central directory is out of bounds");
    if (directory.size > ZipCentralDirectory::kMaximumDirectoryBytes)
        throw Damaged("Central directory is too large");
    return directory;
}

// The zip64 extra field holds, in this order, only the values whose
// fields in the record are all ones.
void readZip64(const Fields& extra, quint64* values[3])
{
    // Moves on only when a value is taken. If just the third field is all ones, its value is read
    // at byte 0, not at byte 16.
    qsizetype at = 0;
    for (int i = 0; i < 3; ++i) {
        if (*values[i] != kUnset32)
            continue;
        *values[i] = extra.u64(at);
        at += 8;
    }
}

QDateTime dosDate(quint16 date, quint16 time)
{
    // Seven bits of year since 1980, four of month, five of day: 0x5821 gives 44, 1 and 1, which
    // is 1 January 2024.
    const QDate day(1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F);
    // Seconds are stored in steps of two, and five bits can reach 62, hence the cap at 59. An hour
    // or minute out of range makes the clock invalid, and midnight is used.
    const QTime clock(time >> 11, (time >> 5) & 0x3F, std::min(59, (time & 0x1F) * 2));
    // A date that reads as none is shown as now, as a listing did.
    if (!day.isValid())
        return QDateTime::currentDateTime();
    return QDateTime(day, clock.isValid() ? clock : QTime(0, 0), Qt::LocalTime);
}

struct Extras
{
    // Unset when the record has no usable timestamp field; entryOf() then falls back to the DOS
    // date.
    std::optional<QDateTime> modified;
};

Extras readExtras(const Fields& extras, quint64* sizes[3])
{
    Extras found;
    // Each block is a two-byte id, a two-byte length and that many bytes. Fewer than four bytes
    // left over are ignored, but a block longer than what remains throws.
    for (qsizetype at = 0; at + 4 <= extras.size();) {
        const quint16 id = extras.u16(at);
        const quint16 length = extras.u16(at + 2);
        const Fields body(extras.slice(at + 4, length));
        // In a timestamp block the low bit of the first byte says that a modification time
        // follows. Five bytes cover that flag byte and the four-byte time, which is signed and so
        // can lie before 1970.
        if (id == kZip64Extra)
            readZip64(body, sizes);
        else if (id == kTimestampExtra && length >= 5 && (body.number(0, 1) & 1))
            found.modified = QDateTime::fromSecsSinceEpoch(qint32(body.u32(1)), QTimeZone::systemTimeZone());
        at += 4 + length;
    }
    return found;
}

ZIPEntry entryOf(const Fields& record)
{
    const quint16 host = record.u16(4) >> 8;
    const quint16 flags = record.u16(8);
    const quint16 nameLength = record.u16(28);
    const quint16 extraLength = record.u16(30);
    const quint32 attributes = record.u32(38);
    quint64 compressed = record.u32(20);
    quint64 uncompressed = record.u32(24);
    quint64 offset = record.u32(42);
    // The order is the one in which the zip64 field stores its values. readExtras() writes through
    // these pointers, so it must run before the sizes and offset are copied into the entry.
    quint64* sizes[3] = {&uncompressed, &compressed, &offset};
    const QByteArrayView name = record.slice(kRecordBytes, nameLength);
    const Extras extras = readExtras(Fields(record.slice(kRecordBytes + nameLength, extraLength)), sizes);

    ZIPEntry entry;
    // The upper half of the attributes is a Unix mode only when the host byte says so. Otherwise
    // mode stays 0, which rules out a link and lets the DOS directory bit 0x10 decide.
    const quint32 mode = host == kUnixHost ? attributes >> 16 : 0;
    entry.isDirectory = name.endsWith('/') || S_ISDIR(mode) || (mode == 0 && (attributes & 0x10));
    entry.isSymlink = S_ISLNK(mode);
    entry.permissions = quint16(mode & 0777);
    // Covers archives without Unix modes, and also a Unix member whose permission bits are all
    // zero.
    if (entry.permissions == 0)
        entry.permissions = entry.isDirectory ? 0755 : 0644;
    entry.path = PathCodec::decode(name.endsWith('/') ? name.chopped(1) : name);
    // Values too large for qint64 are capped at its maximum rather than wrapping to negative.
    entry.uncompressedSize = qint64(std::min<quint64>(uncompressed, quint64(INT64_MAX)));
    entry.compressedSize = qint64(std::min<quint64>(compressed, quint64(INT64_MAX)));
    entry.localHeaderOffset = qint64(std::min<quint64>(offset, quint64(INT64_MAX)));
    entry.modificationDate = extras.modified.value_or(dosDate(record.u16(14), record.u16(12)));
    entry.isEncrypted = flags & kEncryptedFlag;
    return entry;
}

}  // namespace

std::vector<ZIPEntry> ZipCentralDirectory::read(qint64 fileSize, const Reader& reader)
{
    const Directory directory = directoryOf(fileSize, reader);
    const QByteArray bytes = reader(directory.offset, directory.size);
    if (bytes.size() != directory.size)
        throw Damaged("Central directory is truncated");
    std::vector<ZIPEntry> entries;
    // The count is the archive's own claim, so the reservation is also limited by what fits: a
    // 460-byte directory reserves at most 10 entries whatever it claims.
    entries.reserve(std::min<quint64>(directory.count, quint64(directory.size / kRecordBytes)));
    qsizetype at = 0;
    for (quint64 index = 0; index < directory.count; ++index) {
        const Fields record(QByteArrayView(bytes).sliced(at));
        // If the count promises more records than there are, the slice is empty here and the size
        // test throws. Bytes after the last counted record are not looked at.
        if (record.size() < kRecordBytes || !QByteArrayView(bytes).sliced(at).startsWith("PK\x01\x02"))
            throw Damaged("Central directory is truncated");
        entries.push_back(entryOf(record));
        // The fixed part is followed by name, extra fields and comment: lengths 9, 28 and 0 move
        // on by 46 + 37 = 83. The bound below must hold before the next sliced(at).
        at += kRecordBytes + record.u16(28) + record.u16(30) + record.u16(32);
        if (at > bytes.size())
            throw Damaged("Central directory is truncated");
    }
    return entries;
}

std::vector<ZIPEntry> ZipCentralDirectory::read(const QByteArray& archive)
{
    return read(archive.size(), [&archive](qint64 offset, qint64 length) {
        // Answers as a file read would: nothing outside the archive, and fewer bytes at its end.
        if (offset < 0 || offset >= archive.size())
            return QByteArray();
        return archive.mid(offset, length);
    });
}
