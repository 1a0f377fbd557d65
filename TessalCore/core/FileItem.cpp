/*
 * Implements the shared record behind each listing row: how its path is stored, how its rarely set
 * fields are kept apart, and how rows are compared, hashed and turned into text. A path is held
 * either whole or as folder plus name, and path(), hasPath(), operator== and qHash() handle both
 * forms so that they agree on the same text. Writing through d detaches the record first, so a
 * change stays in one copy. Optional fields go into the extras block, which is created only once
 * one of them has something to hold.
 */
#include "TessalCore/core/FileItem.h"

#include "TessalCore/core/ByteCountFormatter.h"
#include "TessalCore/core/FileItemTypeTable.h"
#include "TessalCore/core/ListingXattrReader.h"
#include "TessalCore/core/NaturalCompare.h"
#include "TessalCore/core/PathComponents.h"
#include "TessalCore/platform/ExtendedAttributes.h"
#include "TessalCore/platform/PlatformError.h"

#include <QRandomGenerator>
#include <QUrl>
#include <QVarLengthArray>

#include <atomic>
#include <ostream>

namespace {

constexpr quint16 kSyntheticRowPermissions = 0644;
constexpr qsizetype kSizeColumnWidth = 10;

// A listing holds a million of these: one more field is 16 more bytes per entry.
static_assert(sizeof(FileItemData) <= 104);

std::atomic<quint64> nextSerial{1};

// Ids are this process's random half and a serial number: unique like random
// ones, without a call to the random source per listed entry. Marked as
// version 4 (random), variant 1.
QUuid idOf(quint64 serial)
{
    // The mask puts the version digit 4 at the top of the UUID's third group: low bits 0xABCD
    // become 0x4BCD.
    static const quint64 processHalf = (QRandomGenerator::system()->generate64() & ~quint64(0xF000)) | 0x4000;
    // The top two bits become 10, the variant. A serial has 48 bits, so none of it is lost: serial
    // 1 gives 0x8000000000000001.
    const quint64 serialHalf = (serial & ~(quint64(3) << 62)) | (quint64(2) << 62);
    return QUuid(uint(processHalf >> 32), ushort(processHalf >> 16), ushort(processHalf),
                 uchar(serialHalf >> 56), uchar(serialHalf >> 48), uchar(serialHalf >> 40),
                 uchar(serialHalf >> 32), uchar(serialHalf >> 24), uchar(serialHalf >> 16),
                 uchar(serialHalf >> 8), uchar(serialHalf));
}

bool needsSeparator(const QString& folder)
{
    // A folder that already ends in a slash gets no second one: "/" and "etc" join to "/etc",
    // "/usr" and "lib" to "/usr/lib".
    return !folder.endsWith(QLatin1Char('/'));
}

// The path of an item kept as folder and name, written into any buffer.
template <typename Buffer> void appendJoined(Buffer& path, const QString& folder, const QString& name)
{
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder.constData(), folder.size());
    if (needsSeparator(folder))
        path.append(QLatin1Char('/'));
    path.append(name.constData(), name.size());
}

QString joined(const QString& folder, const QString& name)
{
    QString path;
    appendJoined(path, folder, name);
    return path;
}

FileItem syntheticRow(const QString& name, const QString& path, bool isDirectory, qint64 size)
{
    FileItem item;
    item.setName(name);
    item.setPath(path);
    item.setDirectory(isDirectory);
    item.setSize(size);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    item.setModificationDate(now);
    item.setCreationDate(now);
    item.setPosixPermissions(kSyntheticRowPermissions);
    return item;
}

}  // namespace

FileItem::FileItem()
    : d(new FileItemData)
{
    // Relaxed order is enough: the atomic increment alone makes serials distinct, and no other
    // data is published through the counter.
    d->serial = nextSerial.fetch_add(1, std::memory_order_relaxed);
}

QUuid FileItem::id() const
{
    return idOf(d->serial);
}

QString FileItem::path() const
{
    return d->pathIsInFolder ? joined(d->location, d->name) : d->location;
}

std::optional<QDateTime> FileItem::dateAdded() const
{
    return d->extras ? d->extras->dateAdded : std::nullopt;
}

std::optional<QDateTime> FileItem::dateLastOpened() const
{
    return d->extras ? d->extras->dateLastOpened : std::nullopt;
}

std::optional<QString> FileItem::uniformType() const
{
    switch (d->uniformType) {
    case FileItemTypeTable::none: return std::nullopt;
    // The block exists here, since setUniformType() creates it whenever it stores overflow and no
    // setter takes it away.
    case FileItemTypeTable::overflow: return d->extras->uniformType;
    default: return FileItemTypeTable::nameOf(d->uniformType);
    }
}

std::optional<QStringList> FileItem::tags() const
{
    // The flag decides, not the block: tags that were read and found empty give an empty list even
    // without extras.
    if (!d->tagsRead)
        return std::nullopt;
    return d->extras ? d->extras->tags : QStringList();
}

std::optional<QStringList> FileItem::extendedAttributes() const
{
    return d->extras ? d->extras->extendedAttributes : std::nullopt;
}

std::optional<QString> FileItem::relativePath() const
{
    return d->extras ? d->extras->relativePath : std::nullopt;
}

void FileItem::setName(const QString& name)
{
    if (d->pathIsInFolder) {
        // The path is built from the name, so it must be frozen as whole text before the name
        // changes. Renaming "b" in folder "/a" to "c" leaves the path at "/a/b".
        d->location = path();
        d->pathIsInFolder = false;
    }
    d->name = name;
}

void FileItem::setPath(const QString& path)
{
    d->location = path;
    d->pathIsInFolder = false;
}

void FileItem::setNameInFolder(const QString& folder, const QString& name)
{
    d->name = name;
    // Only a name that is the path's last component lets equality compare
    // names before folders.
    d->pathIsInFolder = !name.isEmpty() && !name.contains(QLatin1Char('/'));
    // An empty name or one with a slash is stored as a whole path: "/a" and "b/c" become "/a/b/c".
    d->location = d->pathIsInFolder ? folder : joined(folder, name);
}

void FileItem::setDateAdded(const std::optional<QDateTime>& date)
{
    // Reading through as_const does not detach, so clearing a date on a record without extras
    // neither copies the record nor allocates a block. With a block present, the old value must be
    // overwritten.
    if (date || std::as_const(d)->extras)
        extras().dateAdded = date;
}

void FileItem::setDateLastOpened(const std::optional<QDateTime>& date)
{
    if (date || std::as_const(d)->extras)
        extras().dateLastOpened = date;
}

void FileItem::setUniformType(const std::optional<QString>& type)
{
    // A name left in extras by an earlier overflow type does no harm, because uniformType() looks
    // there only while the number is overflow.
    d->uniformType = type ? FileItemTypeTable::numberOf(*type) : FileItemTypeTable::none;
    if (d->uniformType == FileItemTypeTable::overflow)
        extras().uniformType = *type;
}

void FileItem::setTags(const std::optional<QStringList>& tags)
{
    // An empty list that was read is recorded by this flag alone, at no cost of a block. Passing
    // nullopt clears the flag and empties names stored before.
    d->tagsRead = tags.has_value();
    const QStringList names = tags.value_or(QStringList());
    if (!names.isEmpty() || std::as_const(d)->extras)
        extras().tags = names;
}

void FileItem::setExtendedAttributes(const std::optional<QStringList>& names)
{
    if (names || std::as_const(d)->extras)
        extras().extendedAttributes = names;
}

void FileItem::setRelativePath(const std::optional<QString>& relativePath)
{
    if (relativePath || std::as_const(d)->extras)
        extras().relativePath = relativePath;
}

FileItemExtras& FileItem::extras()
{
    // Both levels detach here: d-> gives this item its own record, and dereferencing the extras
    // pointer below gives that record its own block. Without the second step a write would show in
    // other copies.
    if (!d->extras)
        d->extras = new FileItemExtras;
    return *d->extras;
}

bool FileItem::hasPath(QStringView path) const
{
    if (!d->pathIsInFolder)
        return d->location == path;
    const QString& folder = d->location;
    const qsizetype separator = needsSeparator(folder) ? 1 : 0;
    // The length is checked first: it keeps the index below in range and leaves room for nothing
    // but the separator between folder and name. Without it, folder "/a" and name "b" would also
    // match "/a/x/b".
    return path.size() == folder.size() + separator + d->name.size() && path.startsWith(folder)
        && path.endsWith(d->name) && (separator == 0 || path[folder.size()] == QLatin1Char('/'));
}

bool FileItem::operator==(const FileItem& other) const
{
    if (d == other.d)
        return true;
    if (d->pathIsInFolder && other.d->pathIsInFolder) {
        // Each name is its path's last component: different names, different paths.
        if (d->name != other.d->name)
            return false;
        if (d->location == other.d->location)
            return true;
    }
    // Reached when the two forms are mixed, when both paths are whole, or when folder texts differ
    // but may still join to one path, as "/a" and "/a/" do.
    return path() == other.path();
}

bool FileItem::operator<(const FileItem& other) const
{
    if (isDirectory() != other.isDirectory())
        return isDirectory();
    // The path plays no part, so items of the same name in different folders are neither before
    // nor after each other, yet operator== tells them apart.
    return naturalCompare(name(), other.name()) < 0;
}

std::optional<QString> FileItem::groupTitle() const
{
    return isGroupHeader() ? relativePath() : std::nullopt;
}

QString FileItem::permissionsString() const
{
    QString text(10, QLatin1Char('-'));
    if (isDirectory())
        text[0] = QLatin1Char('d');
    else if (isSymlink())
        text[0] = QLatin1Char('l');
    static constexpr char kLetters[] = "rwx";
    for (int who = 0; who < 3; ++who) {
        // Takes owner, group and others in turn by shifting 6, 3 and 0 bits. 0644 gives 6, 4 and
        // 4, hence "rw-r--r--"; bits above 0777 are not shown.
        const int bits = (posixPermissions() >> (6 - 3 * who)) & 07;
        for (int letter = 0; letter < 3; ++letter) {
            if (bits & (04 >> letter))
                text[1 + 3 * who + letter] = QLatin1Char(kLetters[letter]);
        }
    }
    return text;
}

std::optional<QString> FileItem::fileExtension() const
{
    if (isParentDirectoryEntry())
        return std::nullopt;
    const QString component = name().section(QLatin1Char('/'), -1);
    // Only the last dot counts: "archive.tar.gz" gives "gz", and a name that ends in its dot, such
    // as "notes.", has no extension.
    const qsizetype dot = component.lastIndexOf(QLatin1Char('.'));
    // A leading dot hides a file; it does not start an extension (".bashrc").
    if (dot <= 0 || dot == component.size() - 1)
        return std::nullopt;
    return component.mid(dot + 1);
}

QString FileItem::formattedSize() const
{
    return isDirectory() ? QStringLiteral("Folder") : formatByteCount(size());
}

QString FileItem::parentPath() const
{
    return PathComponents::deletingLast(path());
}

QUrl FileItem::url() const
{
    return QUrl::fromLocalFile(path());
}

QString FileItem::description() const
{
    // The last argument cuts a size text longer than the column, so the name starts at the same
    // offset on every line.
    return permissionsString() + QLatin1Char(' ')
        + formattedSize().leftJustified(kSizeColumnWidth, QLatin1Char(' '), true) + QLatin1Char(' ') + name();
}

FileItem FileItem::parentDirectoryEntry(const QString& parentPath)
{
    FileItem item = syntheticRow(QStringLiteral("[..]"), parentPath, true, 0);
    item.setParentDirectoryEntry(true);
    return item;
}

FileItem FileItem::groupHeader(const QString& title, qint64 count, int index)
{
    // Identity is the path, so the index keeps the headers of one list distinct. /dev/null is not
    // a folder, so no real item lies below it. The count travels as the size, and the title as the
    // relative path that groupTitle() returns.
    FileItem item = syntheticRow(QStringLiteral("/"),
                                 QStringLiteral("/dev/null/.quillmast-group-%1").arg(index), false, count);
    item.setRelativePath(title);
    item.setGroupHeader(true);
    return item;
}

FileItem::ListingXattrs FileItem::readListingXattrs(const QString& path)
{
    return ListingXattrReader::read(ExtendedAttributes(path, ExtendedAttributes::Links::noFollow));
}

void FileItem::loadTags()
{
    // Reads once: readTags() returns an empty list when the attribute cannot be read, and that too
    // counts as read from then on.
    if (!d->tagsRead)
        setTags(readTags(path()));
}

void FileItem::loadExtendedAttributes()
{
    if (extendedAttributes())
        return;
    try {
        setExtendedAttributes(ExtendedAttributes(path(), ExtendedAttributes::Links::follow).names());
    } catch (const PlatformException&) {
        // An empty list marks the attempt as done, so an item whose names cannot be listed is not
        // tried again on each call.
        setExtendedAttributes(QStringList());
    }
}

// The hash of the path text, without building the path.
size_t qHash(const FileItem& item, size_t seed)
{
    // A const reference, so that hashing never detaches the shared record.
    const FileItemData& d = *item.d;
    if (!d.pathIsInFolder)
        return qHash(d.location, seed);
    // Joined paths of up to 512 characters stay on the stack; longer ones move to the heap.
    QVarLengthArray<QChar, 512> path;
    appendJoined(path, d.location, d.name);
    // A view hashes like a QString of the same text, so items that are equal in different forms
    // get the same hash, as hash containers require.
    return qHash(QStringView(path.constData(), path.size()), seed);
}

void PrintTo(const FileItem& item, std::ostream* os)
{
    *os << "FileItem(" << item.path().toStdString() << (item.isDirectory() ? ", folder" : ", file")
        << ", size " << item.size();
    if (item.isParentDirectoryEntry())
        *os << ", parent row";
    if (item.isGroupHeader())
        *os << ", group header \"" << item.relativePath().value_or(QString()).toStdString() << '"';
    *os << ")";
}
