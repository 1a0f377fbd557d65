/*
 * Sends property list bytes to the binary or the XML reader, and writes one kind of list itself: a
 * binary array of texts. The writer appends header, array object, texts, offset table and trailer
 * in that order, noting where each object starts so that the table can be written afterwards.
 * Markers, counts and big-endian numbers come from the small helpers, which all append to the same
 * buffer.
 */
#include "TessalCore/plist/PropertyList.h"

#include "TessalCore/plist/BinaryPropertyListReader.h"
#include "TessalCore/plist/XmlPropertyListReader.h"

#include <QtEndian>

namespace {

constexpr quint8 kAsciiStringMarker = 0x50;
constexpr quint8 kUtf16StringMarker = 0x60;
constexpr quint8 kArrayMarker = 0xA0;
constexpr quint8 kIntegerMarker = 0x10;
constexpr quint8 kExtendedCountMarker = 0x0F;

// The fewest of 1, 2, 4 or 8 bytes that hold value.
int widthFor(quint64 value)
{
    if (value <= 0xFF)
        return 1;
    if (value <= 0xFFFF)
        return 2;
    if (value <= 0xFFFFFFFF)
        return 4;
    return 8;
}

// An integer marker stores its width as a power of two, so 1, 2, 4 and 8 bytes become 0, 1, 2 and
// 3.
int log2Width(int width)
{
    return width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3;
}

void appendBigEndian(QByteArray& out, quint64 value, int width)
{
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        out.append(char(quint8(value >> shift)));
}

void appendMarker(QByteArray& out, quint8 kind, quint64 count)
{
    // The low four bits of the marker hold counts up to 14; the value 15 says that an integer
    // object with the count follows. An array of 14 is AE, one of 15 is AF 10 0F, and one of 300
    // is AF 11 01 2C.
    if (count < kExtendedCountMarker) {
        out.append(char(kind | count));
        return;
    }
    const int width = widthFor(count);
    out.append(char(kind | kExtendedCountMarker));
    out.append(char(kIntegerMarker | log2Width(width)));
    appendBigEndian(out, count, width);
}

bool isAscii(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

void appendString(QByteArray& out, const QString& text)
{
    if (isAscii(text)) {
        appendMarker(out, kAsciiStringMarker, text.size());
        out.append(text.toLatin1());
        return;
    }
    // The count is in UTF-16 units, not bytes, so a character outside the basic plane counts as
    // two and takes four bytes.
    appendMarker(out, kUtf16StringMarker, text.size());
    const qsizetype start = out.size();
    out.resize(start + text.size() * 2);
    qToBigEndian<char16_t>(text.utf16(), text.size(), out.data() + start);
}

}  // namespace

std::optional<QVariant> PropertyList::read(const QByteArray& bytes)
{
    if (BinaryPropertyListReader::looksLikeBinary(bytes))
        return BinaryPropertyListReader(bytes).read();
    return XmlPropertyListReader(bytes).read();
}

std::optional<QVariant> PropertyList::readArchive(const QByteArray& bytes)
{
    if (BinaryPropertyListReader::looksLikeBinary(bytes))
        return BinaryPropertyListReader(bytes, true).read();
    return XmlPropertyListReader(bytes, true).read();
}

std::optional<QStringList> PropertyList::readStringArray(const QByteArray& bytes)
{
    const std::optional<QVariant> root = read(bytes);
    if (!root || root->typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList strings;
    for (const QVariant& item : root->toList()) {
        // One item of another type rejects the whole list; skipping it would hand the caller a
        // shortened list that looks complete.
        if (item.typeId() != QMetaType::QString)
            return std::nullopt;
        strings.append(item.toString());
    }
    return strings;
}

QByteArray PropertyList::binaryFromStrings(const QStringList& strings)
{
    // Object 0 is the array, objects 1...n its texts.
    const quint64 objectCount = quint64(strings.size()) + 1;
    // The highest reference is objectCount - 1: 255 texts still fit one-byte references, 256 need
    // two bytes.
    const int referenceWidth = widthFor(objectCount - 1);

    QByteArray out("bplist00");
    QList<quint64> offsets;
    // Offsets count from the start of the bytes, header included, so the array is at 8.
    offsets.append(out.size());
    appendMarker(out, kArrayMarker, strings.size());
    for (quint64 reference = 1; reference < objectCount; ++reference)
        appendBigEndian(out, reference, referenceWidth);
    for (const QString& text : strings) {
        offsets.append(out.size());
        appendString(out, text);
    }

    const quint64 offsetTable = out.size();
    // Objects are appended in order, so the last offset is the largest and its width suits them
    // all. An empty list has only the array's offset, 8, and takes one byte.
    const int offsetWidth = widthFor(offsets.last());
    for (quint64 offset : offsets)
        appendBigEndian(out, offset, offsetWidth);

    // Trailer: five unused bytes, the sort version, both widths, then the
    // object count, the root object and where the offset table starts.
    out.append(6, '\0');
    out.append(char(offsetWidth));
    out.append(char(referenceWidth));
    appendBigEndian(out, objectCount, 8);
    appendBigEndian(out, 0, 8);
    appendBigEndian(out, offsetTable, 8);
    return out;
}
