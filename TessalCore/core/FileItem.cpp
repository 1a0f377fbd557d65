#include "TessalCore/core/FileItem.h"

#include "TessalCore/core/ByteCountFormatter.h"
#include "TessalCore/core/NaturalCompare.h"
#include "TessalCore/core/PathComponents.h"
#include "TessalCore/platform/ExtendedAttributes.h"
#include "TessalCore/platform/PlatformError.h"

#include <QtEndian>

#include <ostream>

namespace {

constexpr quint16 kSyntheticRowPermissions = 0644;
constexpr qsizetype kSizeColumnWidth = 10;
// Seconds then nanoseconds since 1970, both little-endian signed 64-bit.
constexpr qsizetype kLastUsedDateSize = 16;

FileItem syntheticRow(const QString& name, const QString& path, bool isDirectory, qint64 size)
{
    FileItem item;
    item.id = QUuid::createUuid();
    item.name = name;
    item.path = path;
    item.isDirectory = isDirectory;
    item.size = size;
    item.modificationDate = QDateTime::currentDateTimeUtc();
    item.creationDate = item.modificationDate;
    item.posixPermissions = kSyntheticRowPermissions;
    return item;
}

std::optional<QDateTime> lastUsedDate(const QByteArray& value)
{
    if (value.size() != kLastUsedDateSize)
        return std::nullopt;
    const qint64 seconds = qFromLittleEndian<qint64>(value.constData());
    const qint64 nanoseconds = qFromLittleEndian<qint64>(value.constData() + 8);
    qint64 milliseconds = 0;
    // The value is whatever some program wrote: out-of-range counts read as no date.
    if (seconds <= 0 || __builtin_mul_overflow(seconds, 1000, &milliseconds)
        || __builtin_add_overflow(milliseconds, nanoseconds / 1000000, &milliseconds))
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

std::optional<QDateTime> readLastUsedDate(const ExtendedAttributes& attributes)
{
    try {
        if (const std::optional<QByteArray> value = attributes.value(FileItem::lastUsedDateXattr))
            return lastUsedDate(*value);
    } catch (const PlatformException&) {
    }
    return std::nullopt;
}

}  // namespace

bool FileItem::operator<(const FileItem& other) const
{
    if (isDirectory != other.isDirectory)
        return isDirectory;
    return naturalCompare(name, other.name) < 0;
}

std::optional<QString> FileItem::groupTitle() const
{
    return isGroupHeader ? relativePath : std::nullopt;
}

QString FileItem::permissionsString() const
{
    QString text(10, QLatin1Char('-'));
    if (isDirectory)
        text[0] = QLatin1Char('d');
    else if (isSymlink)
        text[0] = QLatin1Char('l');
    static constexpr char kLetters[] = "rwx";
    for (int who = 0; who < 3; ++who) {
        const int bits = (posixPermissions >> (6 - 3 * who)) & 07;
        for (int letter = 0; letter < 3; ++letter) {
            if (bits & (04 >> letter))
                text[1 + 3 * who + letter] = QLatin1Char(kLetters[letter]);
        }
    }
    return text;
}

std::optional<QString> FileItem::fileExtension() const
{
    if (isParentDirectoryEntry)
        return std::nullopt;
    const QString component = name.section(QLatin1Char('/'), -1);
    const qsizetype dot = component.lastIndexOf(QLatin1Char('.'));
    // A leading dot hides a file; it does not start an extension (".bashrc").
    if (dot <= 0 || dot == component.size() - 1)
        return std::nullopt;
    return component.mid(dot + 1);
}

QString FileItem::formattedSize() const
{
    return isDirectory ? QStringLiteral("Folder") : formatByteCount(size);
}

QString FileItem::parentPath() const
{
    return PathComponents::deletingLast(path);
}

QUrl FileItem::url() const
{
    return QUrl::fromLocalFile(path);
}

QString FileItem::description() const
{
    return permissionsString() + QLatin1Char(' ')
        + formattedSize().leftJustified(kSizeColumnWidth, QLatin1Char(' '), true) + QLatin1Char(' ') + name;
}

FileItem FileItem::parentDirectoryEntry(const QString& parentPath)
{
    FileItem item = syntheticRow(QStringLiteral("[..]"), parentPath, true, 0);
    item.isParentDirectoryEntry = true;
    return item;
}

FileItem FileItem::groupHeader(const QString& title, qint64 count, int index)
{
    FileItem item = syntheticRow(QStringLiteral("/"),
                                 QStringLiteral("/dev/null/.quillmast-group-%1").arg(index), false, count);
    item.relativePath = title;
    item.isGroupHeader = true;
    return item;
}

FileItem::ListingXattrs FileItem::readListingXattrs(const QString& path)
{
    const ExtendedAttributes attributes(path, ExtendedAttributes::Links::noFollow);
    QStringList names;
    try {
        names = attributes.names();
    } catch (const PlatformException&) {
        return {};
    }
    ListingXattrs result;
    if (names.contains(lastUsedDateXattr))
        result.lastOpened = readLastUsedDate(attributes);
    if (names.contains(userTagsXattr))
        result.tags = readTags(path);
    return result;
}

void FileItem::loadTags()
{
    if (!tags)
        tags = readTags(path);
}

void FileItem::loadExtendedAttributes()
{
    if (extendedAttributes)
        return;
    try {
        extendedAttributes = ExtendedAttributes(path, ExtendedAttributes::Links::follow).names();
    } catch (const PlatformException&) {
        extendedAttributes = QStringList();
    }
}

size_t qHash(const FileItem& item, size_t seed)
{
    return qHash(item.path, seed);
}

void PrintTo(const FileItem& item, std::ostream* os)
{
    *os << "FileItem(" << item.path.toStdString() << (item.isDirectory ? ", folder" : ", file") << ", size "
        << item.size;
    if (item.isParentDirectoryEntry)
        *os << ", parent row";
    if (item.isGroupHeader)
        *os << ", group header \"" << item.relativePath.value_or(QString()).toStdString() << '"';
    *os << ")";
}
