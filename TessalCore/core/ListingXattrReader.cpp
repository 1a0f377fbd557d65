/*
 * Builds the extended-attribute part of a listing row by first asking for the item's attribute
 * names, then reading only the two attributes it knows. A date value passes a size check and
 * overflow-checked arithmetic before it becomes a UTC QDateTime. A PlatformException while listing
 * the names gives an empty result; one while reading the date loses only the date.
 */
#include "TessalCore/core/ListingXattrReader.h"

#include "TessalCore/platform/ExtendedAttributes.h"
#include "TessalCore/platform/PlatformError.h"

#include <QtEndian>

namespace {

// Seconds then nanoseconds since 1970, both little-endian signed 64-bit.
constexpr qsizetype kLastUsedDateSize = 16;

std::optional<QDateTime> lastUsedDate(const QByteArray& value)
{
    // The size must match exactly, because the two reads below take 8 bytes each at fixed offsets.
    if (value.size() != kLastUsedDateSize)
        return std::nullopt;
    const qint64 seconds = qFromLittleEndian<qint64>(value.constData());
    const qint64 nanoseconds = qFromLittleEndian<qint64>(value.constData() + 8);
    // For example, 1700000000 seconds and 500000000 nanoseconds give 1700000000000 + 500 =
    // 1700000000500 ms.
    qint64 milliseconds = 0;
    // The value is whatever some program wrote: out-of-range counts read as no date.
    if (seconds <= 0 || __builtin_mul_overflow(seconds, 1000, &milliseconds)
        || __builtin_add_overflow(milliseconds, nanoseconds / 1000000, &milliseconds))
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

std::optional<QDateTime> readLastUsedDate(const ExtendedAttributes& attributes)
{
    // Caught here so that a failed read costs the date alone and read() still goes on to the tags.
    try {
        if (const std::optional<QByteArray> value = attributes.value(FileItem::lastUsedDateXattr))
            return lastUsedDate(*value);
    } catch (const PlatformException&) {
    }
    return std::nullopt;
}

}  // namespace

FileItem::ListingXattrs ListingXattrReader::read(const ExtendedAttributes& attributes)
{
    QStringList names;
    try {
        names = attributes.names();
    } catch (const PlatformException&) {
        return {};
    }
    FileItem::ListingXattrs result;
    if (names.contains(FileItem::lastUsedDateXattr))
        result.lastOpened = readLastUsedDate(attributes);
    if (names.contains(FileItem::userTagsXattr))
        result.tags = FileItem::readTags(attributes.path());
    return result;
}
