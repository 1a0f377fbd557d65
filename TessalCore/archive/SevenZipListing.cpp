/*
 * Turns 7z's technical listing into archive entries. members skips the text before the dashed
 * line, feeds each key and value to a Block, and stores the Block at every empty line; parse then
 * folds the ordered list into a hash by path.
 */
#include "TessalCore/archive/SevenZipListing.h"

#include "TessalCore/core/PathCodec.h"

#include <QDateTime>

namespace SevenZipListing {

namespace {

// The mode bits of an "Attributes" value such as "A -rw-r--r--".
std::optional<quint16> permissionsOf(QByteArrayView attributes)
{
    // For "A -rw-r--r--" the mode starts after the last blank, its first character (the kind) is
    // skipped, and the other nine become 110100100, which is 0644. Without a blank the whole value
    // is tried.
    const qsizetype blank = attributes.lastIndexOf(' ');
    const QByteArrayView mode = attributes.sliced(blank + 1);
    if (mode.size() != 10)
        return std::nullopt;
    quint16 bits = 0;
    for (qsizetype i = 1; i < 10; ++i)
        bits = quint16((bits << 1) | (mode[i] != '-' ? 1 : 0));
    return bits;
}

// Collects the lines of one member; storeIn hands it over and resets every field, so nothing leaks
// into the next one.
struct Block
{
    QString path;
    ArchiveEntry entry;
    bool permissionsGiven = false;

    void read(QByteArrayView key, QByteArrayView value)
    {
        if (key == "Path") {
            path = PathCodec::decode(value);
        } else if (key == "Folder") {
            entry.isDirectory = value == "+";
        } else if (key == "Size") {
            bool ok = false;
            const qint64 size = value.toByteArray().toLongLong(&ok);
            // An empty, unreadable or negative size becomes 0.
            entry.size = ok && size >= 0 ? size : 0;
        } else if (key == "Modified") {
            // The first 19 characters hold the date and time to the second; a fraction after them
            // is cut off, as the format would not match it.
            entry.modificationDate = QDateTime::fromString(
                QString::fromLatin1(value.first(std::min<qsizetype>(value.size(), 19))),
                QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        } else if (key == "Attributes") {
            // Attributes can only add the folder mark, never clear one that the Folder line has
            // set.
            entry.isDirectory = entry.isDirectory || value.startsWith('D');
            if (const std::optional<quint16> bits = permissionsOf(value)) {
                entry.permissions = *bits;
                permissionsGiven = true;
            }
        } else if (key == "Encrypted") {
            entry.isEncrypted = value == "+";
        }
    }

    void storeIn(QList<Member>& members)
    {
        while (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        // A block without a path, such as one made by two empty lines in a row, is dropped.
        if (!path.isEmpty()) {
            if (!permissionsGiven)
                entry.permissions = entry.isDirectory ? 0755 : 0644;
            members.append({path, entry});
        }
        *this = Block();
    }
};

}  // namespace

QList<Member> members(const QByteArray& output)
{
    QList<Member> entries;
    const qsizetype start = output.indexOf("\n----------\n");
    if (start < 0)
        return entries;
    Block member;
    // The marker is 12 bytes long: ten dashes and a line feed on each side.
    for (const QByteArray& line : output.mid(start + 12).split('\n')) {
        const QByteArray trimmed = line.endsWith('\r') ? line.chopped(1) : line;
        if (trimmed.isEmpty()) {
            member.storeIn(entries);
            continue;
        }
        // Splitting at the first " = " keeps later ones in the value: "Path = a = b" gives the
        // path "a = b".
        const qsizetype equals = trimmed.indexOf(" = ");
        if (equals > 0)
            member.read(QByteArrayView(trimmed).first(equals), QByteArrayView(trimmed).sliced(equals + 3));
    }
    // The last block may end with the output instead of an empty line; if it was already stored,
    // this adds nothing.
    member.storeIn(entries);
    return entries;
}

QHash<QString, ArchiveEntry> parse(const QByteArray& output)
{
    QHash<QString, ArchiveEntry> entries;
    for (const Member& member : members(output))
        entries.insert(member.path, member.entry);
    return entries;
}

}  // namespace SevenZipListing
