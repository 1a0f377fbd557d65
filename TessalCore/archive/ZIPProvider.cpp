/*
 * Joins two views of one archive: names and attributes come from the central directory, data from
 * a reader that knows members only by position. connect() ranks the members by header offset,
 * stores each rank as the entry's index, fills in link targets and installs the table.
 * readStream() and extractToTemporary() look a path up in that table and both end in readMember(),
 * which hands the index to m_reader. The table therefore has to be installed before a read can
 * find its member.
 */
#include "TessalCore/archive/ZIPProvider.h"

#include "TessalCore/archive/ArchiveLinks.h"
#include "TessalCore/archive/ZIPListing.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"

#include <QSet>

#include <algorithm>
#include <map>
#include <typeinfo>

namespace {

// libarchive meets the members in the order of their local headers, which
// may differ from the central directory's: a member's position is the rank
// of its header's offset.
std::map<qint64, qint64> positionsByOffset(const std::vector<ZIPEntry>& members)
{
    // The map sorts the offsets as they go in, and the second loop numbers them from 0. Offsets
    // 500, 0 and 200 in directory order get positions 2, 0 and 1. Members that share an offset
    // share one position.
    std::map<qint64, qint64> positions;
    for (const ZIPEntry& member : members)
        positions.emplace(member.localHeaderOffset, 0);
    qint64 position = 0;
    for (auto& [offset, rank] : positions)
        rank = position++;
    return positions;
}

ArchiveEntry entryOf(const ZIPEntry& member, qint64 position)
{
    ArchiveEntry entry;
    entry.isDirectory = member.isDirectory;
    entry.size = member.uncompressedSize;
    entry.modificationDate = member.modificationDate;
    entry.permissions = member.permissions;
    entry.isEncrypted = member.isEncrypted;
    // The position is what readMember() later reads by. The path is not copied because it becomes
    // the table's key, and a link's target is filled in by connect().
    entry.index = position;
    return entry;
}

}  // namespace

ZIPProvider::ZIPProvider(QString archivePath, std::optional<QString> password, ArchiveTools)
    : ListedArchiveProvider(kProviderID, titled(QStringLiteral("ZIP"), archivePath), archivePath,
                            std::move(password))
    , m_reader(absoluteArchivePath())
{
}

ProviderTraits ZIPProvider::traits() const
{
    ProviderTraits traits;
    // A class built on this one answers for itself.
    traits.isArchive = typeid(*this) == typeid(ZIPProvider);
    traits.extractsToOtherPane = traits.isArchive;
    return traits;
}

void ZIPProvider::connect()
{
    requireArchiveFile();
    const std::vector<ZIPEntry> members = ZIPListing().members(absoluteArchivePath());
    const std::map<qint64, qint64> positions = positionsByOffset(members);
    QHash<QString, ArchiveEntry> entries;
    // Positions of the links that still stand under their name, collected so that one walk of the
    // archive can fetch all their targets.
    QHash<QString, qint64> links;
    qsizetype leftOut = 0;
    for (const ZIPEntry& member : members) {
        if (member.path.isEmpty()) {
            ++leftOut;
            continue;
        }
        // A later member of a name replaces the earlier, as extraction does.
        entries.insert(member.path, entryOf(member, positions.at(member.localHeaderOffset)));
        // Forgets an earlier link of this name; otherwise a plain file that replaced it would be
        // given the old link's target.
        links.remove(member.path);
        if (member.isSymlink && !member.isDirectory)
            links.insert(member.path, positions.at(member.localHeaderOffset));
        if (member.isEncrypted)
            markEncrypted();
    }
    // Without links the second pass over the archive is skipped. A position missing from targets
    // yields a null string as the link's target.
    if (!links.isEmpty()) {
        const QList<qint64> linked = links.values();
        const QHash<qint64, QString> targets = linkTargets(QSet<qint64>(linked.cbegin(), linked.cend()));
        for (auto link = links.cbegin(); link != links.cend(); ++link)
            entries[link.key()].linkTarget = targets.value(link.value());
        ArchiveLinks::resolve(entries);
    }
    m_reader.close();
    setLeftOutMembers(leftOut);
    install(ArchiveEntryTable(std::move(entries)));
    // This check follows install(), so when it throws the listing is already in place but
    // setConnected(true) has not been reached.
    if (isEncrypted() && !password())
        throw TessalError::connectionFailed(QStringLiteral("Archive is encrypted. Password required."));
    setConnected(true);
}

void ZIPProvider::disconnect()
{
    ListedArchiveProvider::disconnect();
    m_reader.close();
}

void ZIPProvider::readStream(const QString& path, const ByteStream::Sink& sink)
{
    readMember(fileAt(path), path, sink);
}

QString ZIPProvider::extractToTemporary(const QString& internalPath)
{
    // The member is looked up once, before any streaming, and its data then passes the same link
    // and password checks as in readStream().
    const Member member = fileUnder(internalPath);
    return extractThroughStream(
        member.key, [&](const ByteStream::Sink& sink) { readMember(member, internalPath, sink); });
}

void ZIPProvider::readMember(const Member& member, const QString& shownPath, const ByteStream::Sink& sink)
{
    if (member.entry.linkNamesNoFile)
        throw ArchiveLinks::noFile(member.key, member.entry.linkTarget.value_or(QString()));
    const std::optional<QString> secret = password();
    // Asks about the archive, not this member, so a member stored in the clear also needs the
    // password once another is encrypted.
    if (isEncrypted() && !secret)
        throw TessalError::connectionFailed(QStringLiteral("File is encrypted. Password required."));
    // Positions start at 0, so -1 for an entry without an index matches no member.
    m_reader.read(member.entry.index.value_or(-1), secret, shownPath, sink);
}

QHash<qint64, QString> ZIPProvider::linkTargets(const QSet<qint64>& positions) const
{
    // A link's data is its target; libarchive gives it with the header.
    QHash<qint64, QString> targets;
    // The try surrounds the whole walk, so targets gathered before a failure are kept and only the
    // remaining links go without.
    try {
        MemberWalk walk(absoluteArchivePath(), password());
        while (const std::optional<MemberWalk::Header> header = walk.next()) {
            if (positions.contains(header->position))
                targets.insert(header->position, PathCodec::decode(header->linkTarget));
        }
    } catch (const TessalError&) {
        // A link whose target cannot be read leads to no file.
    }
    return targets;
}
