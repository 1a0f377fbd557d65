/*
 * Decodes a binary property list held in memory into nested QVariant values. The trailer is read
 * first, since the bounds checks and the per-object tables rest on its fields. The walk then
 * starts at the root: an object's index leads through the offset table to its marker byte, which
 * selects a scalar or a container, and containers come back to the index lookup for each
 * reference. Finished objects are kept by index, so a shared one is decoded once. A failure
 * anywhere gives up the whole read.
 */
#include "TessalCore/plist/BinaryPropertyListReader.h"

#include "TessalCore/plist/PropertyList.h"

#include <QDateTime>
#include <QTimeZone>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

constexpr char kMagic[] = "bplist00";
// sizeof counts the terminating null as well, so this is 9 - 1 = 8.
constexpr quint64 kHeaderSize = sizeof(kMagic) - 1;
constexpr qsizetype kTrailerSize = 32;
// Tags nest one level; anything near this deep is hostile.
constexpr int kMaxDepth = 128;
// Dates count seconds from 2001-01-01; beyond this QDateTime cannot hold them.
constexpr double kMaxDateSeconds = 1e15;

// The high four bits of a marker byte. The low four carry a size or count: 0x53 is an ASCII string
// of 3 characters.
enum Kind : quint8 {
    kSingleton = 0x0,
    kInteger = 0x1,
    kReal = 0x2,
    kDate = 0x3,
    kData = 0x4,
    kAsciiString = 0x5,
    kUtf16String = 0x6,
    kUid = 0x8,
    kArray = 0xA,
    kDictionary = 0xD,
};

// These two are whole marker bytes, compared without splitting; kExtendedCount below is a low half
// alone.
constexpr quint8 kFalse = 0x08;
constexpr quint8 kTrue = 0x09;
constexpr quint8 kExtendedCount = 0x0F;

QDateTime referenceDate()
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
}

}  // namespace

BinaryPropertyListReader::BinaryPropertyListReader(const QByteArray& bytes, bool acceptsReferences)
    : m_bytes(bytes)
    , m_acceptsReferences(acceptsReferences)
{
}

bool BinaryPropertyListReader::looksLikeBinary(const QByteArray& bytes)
{
    return bytes.startsWith(kMagic);
}

std::optional<QVariant> BinaryPropertyListReader::read()
{
    if (!looksLikeBinary(m_bytes) || !readTrailer())
        return std::nullopt;
    return object(m_rootIndex, 0);
}

bool BinaryPropertyListReader::readTrailer()
{
    const quint64 size = m_bytes.size();
    // The header, one object byte, one offset byte and the trailer at least.
    if (size < kHeaderSize + 2 + kTrailerSize)
        return false;
    // The size check above keeps this unsigned subtraction from wrapping and makes the fixed
    // trailer reads below stay inside the bytes.
    const quint64 trailer = size - kTrailerSize;
    m_offsetWidth = quint8(m_bytes[trailer + 6]);
    m_referenceWidth = quint8(m_bytes[trailer + 7]);
    if (m_offsetWidth < 1 || m_offsetWidth > 8 || m_referenceWidth < 1 || m_referenceWidth > 8)
        return false;
    m_objectCount = bigEndian(trailer + 8, 8);
    m_rootIndex = bigEndian(trailer + 16, 8);
    m_offsetTable = bigEndian(trailer + 24, 8);
    if (m_offsetTable <= kHeaderSize || m_offsetTable >= trailer)
        return false;
    // Dividing avoids the overflow that count times width could have. With 100 bytes between table
    // and trailer and offsets 2 bytes wide, at most 50 objects pass. This also bounds the two
    // tables allocated below by the size of the input.
    if (m_objectCount < 1 || m_objectCount > (trailer - m_offsetTable) / m_offsetWidth)
        return false;
    if (m_rootIndex >= m_objectCount)
        return false;
    m_states.assign(m_objectCount, State::unread);
    m_objects.assign(m_objectCount, QVariant());
    return true;
}

std::optional<QVariant> BinaryPropertyListReader::object(quint64 index, int depth)
{
    if (index >= m_objectCount || depth > kMaxDepth)
        return std::nullopt;
    switch (m_states[index]) {
    case State::done: return m_objects[index];
    case State::reading: return std::nullopt;  // a cycle
    case State::unread: break;
    }
    // Set before decoding, so a container that refers back to itself, directly or through others,
    // meets this state and fails instead of recursing. After a failure the state stays, which does
    // no harm because the whole read ends.
    m_states[index] = State::reading;
    // The index check above keeps this inside the offset table. With the table at 100 and a width
    // of 2, index 3 reads bytes 106 and 107.
    const quint64 offset = bigEndian(m_offsetTable + index * m_offsetWidth, m_offsetWidth);
    std::optional<QVariant> value = decodeAt(offset, depth);
    if (!value)
        return std::nullopt;
    m_objects[index] = *value;
    m_states[index] = State::done;
    return value;
}

std::optional<QVariant> BinaryPropertyListReader::decodeAt(quint64 offset, int depth)
{
    if (!fits(offset, 1))
        return std::nullopt;
    const quint8 marker = quint8(m_bytes[offset]);
    quint64 position = offset + 1;
    switch (marker >> 4) {
    case kArray:
        // count also moves position past a separately stored count, so it has to run before
        // position is used as the start of the references.
        if (const auto items = count(marker, position))
            return array(position, *items, depth);
        return std::nullopt;
    case kDictionary:
        if (const auto entries = count(marker, position))
            return dictionary(position, *entries, depth);
        return std::nullopt;
    default: return scalar(marker, position);
    }
}

std::optional<QVariant> BinaryPropertyListReader::scalar(quint8 marker, quint64 position) const
{
    const int info = marker & 0x0F;
    switch (marker >> 4) {
    case kSingleton:
        if (marker == kFalse || marker == kTrue)
            return QVariant(marker == kTrue);
        return std::nullopt;
    // The low half is the power of two of the width: 0x11 means 2 bytes, and 01 00 after it reads
    // as 256. A single byte FF is 255, while eight of them are -1.
    case kInteger: {
        // 16-byte integers only carry values beyond 64 bits: not supported.
        const int width = 1 << info;
        if (info > 3 || !fits(position, width))
            return std::nullopt;
        // Narrower integers are unsigned; eight bytes are two's complement.
        return QVariant(qint64(bigEndian(position, width)));
    }
    case kReal: {
        if (info == 2 && fits(position, 4)) {
            // bigEndian has already put the bits in the host's order; memcpy then reinterprets
            // them as a float without breaking the aliasing rules.
            const quint32 raw = quint32(bigEndian(position, 4));
            float value;
            std::memcpy(&value, &raw, sizeof value);
            return QVariant(double(value));
        }
        if (info == 3 && fits(position, 8)) {
            const quint64 raw = bigEndian(position, 8);
            double value;
            std::memcpy(&value, &raw, sizeof value);
            return QVariant(value);
        }
        return std::nullopt;
    }
    case kDate: {
        if (info != 3 || !fits(position, 8))
            return std::nullopt;
        const quint64 raw = bigEndian(position, 8);
        double seconds;
        std::memcpy(&seconds, &raw, sizeof seconds);
        // NaN would slip through the comparison alone, hence isfinite. The limit times 1000 is
        // 1e18, which still fits the 64-bit milliseconds below.
        if (!std::isfinite(seconds) || std::fabs(seconds) > kMaxDateSeconds)
            return std::nullopt;
        return QVariant(referenceDate().addMSecs(qRound64(seconds * 1000)));
    }
    // Here the low half is the width less one, not a power of two: 0x81 has 2 bytes. The value
    // gets a type of its own so that it stays distinct from an integer.
    case kUid: {
        // The format allows sixteen bytes; no archive has that many objects.
        const int width = info + 1;
        if (!m_acceptsReferences || width > 8 || !fits(position, width))
            return std::nullopt;
        return QVariant::fromValue(PropertyListUID{bigEndian(position, width)});
    }
    case kData:
    case kAsciiString:
    case kUtf16String: {
        const auto length = count(marker, position);
        const quint64 unitSize = (marker >> 4) == kUtf16String ? 2 : 1;
        // The division comes first so that the product passed to fits cannot overflow. Once count
        // has succeeded, position is no further than the offset table, so the subtraction cannot
        // wrap.
        if (!length || *length > (m_offsetTable - position) / unitSize || !fits(position, *length * unitSize))
            return std::nullopt;
        const char* start = m_bytes.constData() + position;
        if ((marker >> 4) == kData)
            return QVariant(QByteArray(start, qsizetype(*length)));
        if ((marker >> 4) == kAsciiString)
            return QVariant(QString::fromLatin1(start, qsizetype(*length)));
        // The length counts UTF-16 units, so a character outside the basic plane takes two. The
        // conversion fills the whole string, which is why it can start uninitialised.
        QString text(qsizetype(*length), Qt::Uninitialized);
        qFromBigEndian<char16_t>(start, qsizetype(*length), text.data());
        return QVariant(text);
    }
    default: return std::nullopt;
    }
}

std::optional<QVariant> BinaryPropertyListReader::array(quint64 position, quint64 count, int depth)
{
    // Checked before reserve, so a huge stored count fails here instead of asking for that much
    // memory.
    if (count > (m_offsetTable - position) / m_referenceWidth)
        return std::nullopt;
    QVariantList items;
    items.reserve(qsizetype(count));
    for (quint64 i = 0; i < count; ++i) {
        const auto item = object(bigEndian(position + i * m_referenceWidth, m_referenceWidth), depth + 1);
        if (!item)
            return std::nullopt;
        items.append(*item);
    }
    return QVariant(items);
}

std::optional<QVariant> BinaryPropertyListReader::dictionary(quint64 position, quint64 count, int depth)
{
    // Every key reference, then every value reference.
    if (count > (m_offsetTable - position) / m_referenceWidth / 2)
        return std::nullopt;
    // With 3 entries, 1-byte references and position 50, the keys are at 50 to 52 and the values
    // at 53 to 55.
    const quint64 values = position + count * m_referenceWidth;
    QVariantMap entries;
    for (quint64 i = 0; i < count; ++i) {
        const auto key = object(bigEndian(position + i * m_referenceWidth, m_referenceWidth), depth + 1);
        if (!key || key->typeId() != QMetaType::QString)
            return std::nullopt;
        const auto value = object(bigEndian(values + i * m_referenceWidth, m_referenceWidth), depth + 1);
        if (!value)
            return std::nullopt;
        // A repeated key keeps its last value.
        entries.insert(key->toString(), *value);
    }
    return QVariant(entries);
}

// On return position is at the first byte of content. For marker 0x5F followed by 10 14, the count
// is 20 and position moves on by 2. The result can be as large as 64 bits allow, so callers must
// bound it before multiplying or allocating.
std::optional<quint64> BinaryPropertyListReader::count(quint8 marker, quint64& position) const
{
    if ((marker & 0x0F) != kExtendedCount)
        return marker & 0x0F;
    // Longer counts follow as an integer object of 1, 2, 4 or 8 bytes.
    if (!fits(position, 1))
        return std::nullopt;
    const quint8 countMarker = quint8(m_bytes[position]);
    const int info = countMarker & 0x0F;
    const int width = 1 << info;
    if ((countMarker >> 4) != kInteger || info > 3 || !fits(position + 1, width))
        return std::nullopt;
    const quint64 value = bigEndian(position + 1, width);
    position += 1 + width;
    return value;
}

// Confines object data to the bytes between the header and the offset table. The middle test must
// come before the subtraction, which would otherwise wrap; comparing length with what remains
// avoids an overflowing sum.
bool BinaryPropertyListReader::fits(quint64 position, quint64 length) const
{
    return position >= kHeaderSize && position <= m_offsetTable && length <= m_offsetTable - position;
}

// Does no bounds check, so callers must establish the range first; a width above 8 would push the
// leading bytes out. The bytes 01 02 give 1 * 256 + 2 = 258. The quint8 cast stops a byte of 0x80
// or more from being sign-extended over the higher bits where char is signed.
quint64 BinaryPropertyListReader::bigEndian(quint64 position, int width) const
{
    quint64 value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | quint8(m_bytes[position + i]);
    return value;
}
