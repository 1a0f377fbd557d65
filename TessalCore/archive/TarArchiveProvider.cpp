/*
 * Presents tar archives and 7z files as a read-only file tree. connect builds a table of members,
 * from a libarchive walk for tar or from 7z's listing paired with such a walk for 7z, resolves
 * links and publishes the table under m_tableMutex. Lookups take a copy of that table and turn
 * paths into its keys with keyOf. Reading passes the entry's position in the archive to m_reader,
 * and both downloads and temporary extraction go through readStream.
 */
#include "TessalCore/archive/TarArchiveProvider.h"

#include "TessalCore/archive/ArchiveEntryTable.h"
#include "TessalCore/archive/ArchiveError.h"
#include "TessalCore/archive/ArchiveLinks.h"
#include "TessalCore/archive/ArchiveToolRun.h"
#include "TessalCore/archive/SevenZipListing.h"
#include "TessalCore/archive/TarListing.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/StagedFileWriter.h"
#include "TessalCore/process/ProcessRequest.h"

#include <QSet>

#include <algorithm>
#include <typeinfo>

namespace {

QString memberName(const QString& key)
{
    // Without a slash lastIndexOf gives -1, so mid(0) returns the whole key.
    return key.mid(key.lastIndexOf(QLatin1Char('/')) + 1);
}

// What libarchive says of an encrypted archive becomes the request for a
// password that the open command answers by asking.
template <typename Work> auto encryptionAware(const Work& work)
{
    try {
        return work();
    } catch (const TessalError& error) {
        // Only a connectionFailed that mentions encryption is reworded; other errors, cancellation
        // among them, pass through unchanged.
        if (error.kind() == TessalError::Kind::connectionFailed
            && error.reason().contains(QStringLiteral("encrypt"), Qt::CaseInsensitive))
            throw TessalError::connectionFailed(QStringLiteral("Archive is encrypted. Password required."));
        throw;
    }
}

// Carries the walk's position over as the index, by which readStream later finds the member's
// data.
ArchiveEntry entryOf(const MemberWalk::Header& header)
{
    ArchiveEntry entry;
    entry.isDirectory = header.type == MemberWalk::Type::folder;
    entry.size = header.size;
    entry.modificationDate = header.modificationDate;
    entry.permissions = header.permissions;
    entry.index = header.position;
    if (header.type == MemberWalk::Type::symlink || header.type == MemberWalk::Type::hardlink) {
        entry.linkTarget = PathCodec::decode(header.linkTarget);
        entry.isHardLink = header.type == MemberWalk::Type::hardlink;
        // A hard link names another member, so its target gets the same form as the table's keys.
        // A symlink's target is a path of its own and stays as decoded.
        if (entry.isHardLink)
            entry.linkTarget = TarListing::normalize(*entry.linkTarget);
    }
    return entry;
}

// 7z's name with its "_" made a line feed where libarchive's name of the
// same member has one; nothing where the two cannot be matched exactly.
std::optional<QString> withLineFeeds(const QString& listed, const std::optional<QByteArray>& walked)
{
    const QString other = walked ? QString::fromUtf8(*walked) : QString();
    // No line feed in libarchive's name, or no such name at all, means there is nothing to
    // restore, and 7z's name stands.
    if (!other.contains(QLatin1Char('\n')))
        return listed;
    // The two names are compared position by position, which needs equal lengths.
    if (other.size() != listed.size())
        return std::nullopt;
    QString name = listed;
    // For 7z's "a_b" and libarchive's "a", line feed, "b", the underscore at position 1 becomes a
    // line feed. An underscore where libarchive has one too stays, and a line feed facing another
    // character gives the match up.
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (other[i] == QLatin1Char('\n') && name[i] == QLatin1Char('_'))
            name[i] = QLatin1Char('\n');
        else if (other[i] == QLatin1Char('\n'))
            return std::nullopt;
    }
    return name;
}

}  // namespace

TarArchiveProvider::TarArchiveProvider(QString archivePath, ArchiveTools tools)
    : ArchiveProvider(kProviderID,
                      titled(LocalPath::lastComponent(archivePath).section(QLatin1Char('.'), -1).toLower()
                                     == QStringLiteral("7z")
                                 ? QStringLiteral("7z")
                                 : QStringLiteral("TAR"),
                             archivePath),
                      archivePath, std::nullopt)
    , m_tools(std::move(tools))
    , m_reader(absoluteArchivePath())
{
}

// Decides by the name alone, without opening the file and ignoring case.
bool TarArchiveProvider::canBrowse(const QString& fileName)
{
    const QString name = LocalPath::lastComponent(fileName).toLower();
    static const QSet<QString> extensions{QStringLiteral("tar"), QStringLiteral("tgz"),
                                          QStringLiteral("tbz"), QStringLiteral("tbz2"),
                                          QStringLiteral("txz"), QStringLiteral("7z")};
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && extensions.contains(name.mid(dot + 1)))
        return true;
    // The last extension of "a.tar.gz" is only "gz", which is not in the set because a bare "a.gz"
    // holds no member tree; these names need the whole double suffix.
    for (const char* suffix : {".tar.gz", ".tar.bz2", ".tar.xz", ".tar.zst"}) {
        if (name.endsWith(QLatin1String(suffix)))
            return true;
    }
    return false;
}

ProviderTraits TarArchiveProvider::traits() const
{
    // The exact type is compared, so an object of a derived class does not report itself as an
    // archive through this method.
    ProviderTraits traits;
    // A class built on this one answers for itself.
    traits.isArchive = typeid(*this) == typeid(TarArchiveProvider);
    return traits;
}

void TarArchiveProvider::connect()
{
    requireArchiveFile();
    // The table is built in a local variable and published only at the end, so a failed connect
    // leaves m_table as it was.
    Table table = encryptionAware([this] { return isSevenZip() ? sevenZipTable() : tarTable(); });
    // Links are resolved on the complete table, as a link may name a member stored after it.
    ArchiveLinks::resolve(table.entries);
    setLeftOutMembers(table.leftOut);
    m_reader.close();
    {
        // The lock covers just the move, not the slow listing, so lookups in other threads are not
        // held up meanwhile.
        std::lock_guard lock(m_tableMutex);
        m_table = std::move(table);
    }
    setConnected(true);
}

void TarArchiveProvider::disconnect()
{
    // The connected flag goes first, then the reader is closed, and the table is emptied last.
    setConnected(false);
    m_reader.close();
    std::lock_guard lock(m_tableMutex);
    m_table = Table();
}

bool TarArchiveProvider::isSevenZip() const
{
    // Goes by the suffix, as the title in the constructor does, so the title and the way of
    // listing agree.
    return LocalPath::lastComponent(archivePath()).section(QLatin1Char('.'), -1).toLower()
        == QStringLiteral("7z");
}

TarArchiveProvider::Table TarArchiveProvider::tarTable() const
{
    Table table;
    MemberWalk walk(absoluteArchivePath());
    while (const std::optional<MemberWalk::Header> header = walk.next()) {
        const QString key
            = header->name ? TarListing::normalize(PathCodec::decode(*header->name)) : QString();
        // Two cases are skipped here: a member whose name libarchive cannot give is counted as
        // left out, while one whose name normalizes to nothing has no key and is not counted.
        if (key.isEmpty()) {
            table.leftOut += header->name ? 0 : 1;
            continue;
        }
        // A later member of a name replaces the earlier, as extraction does.
        table.entries.insert(key, entryOf(*header));
    }
    return table;
}

TarArchiveProvider::Table TarArchiveProvider::sevenZipTable() const
{
    const std::optional<QString> sevenZip = m_tools.find7z();
    if (!sevenZip)
        throw TessalError::connectionFailed(ArchiveError::sevenZipNotAvailable().errorDescription());
    ProcessRequest request;
    request.program = *sevenZip;
    request.arguments
        = {QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("--"), absoluteArchivePath()};
    // The UTF-8 locale fixes the encoding of the names and keeps messages in English, which the
    // search for "password" below relies on.
    request.environment = {{QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8")}};
    const ArchiveToolRun run = ArchiveToolRun::run(request);
    if (run.cancelled)
        throw TessalError::operationCancelled();
    // With its names encrypted 7z asks for a password, which standard input
    // (/dev/null) cannot give.
    if (!run.succeeded() && run.output.contains("password"))
        throw TessalError::connectionFailed(QStringLiteral("Archive is encrypted. Password required."));
    // Comes after the password test, so an encrypted archive asks for its password rather than
    // showing 7z's general reason.
    if (!run.succeeded())
        throw TessalError::connectionFailed(
            run.reason(QStringLiteral("Couldn't read the archive")).trimmed());
    Table table;
    // The walk runs in step with 7z's listing, both in the archive's order. It supplies what the
    // listing lacks, above all the position, and uses Unicode names so that they can be compared
    // with 7z's.
    MemberWalk walk(absoluteArchivePath(), std::nullopt, MemberWalk::Names::unicode);
    for (const SevenZipListing::Member& member : SevenZipListing::members(run.output)) {
        // Advances once for each listed member, also when that member is then left out; skipping a
        // step would pair all later members with the wrong header.
        const std::optional<MemberWalk::Header> header = walk.next();
        const std::optional<QString> name = withLineFeeds(member.path, header ? header->name : std::nullopt);
        const QString key = name ? TarListing::normalize(*name) : QString();
        // A member is left out when the walk has ended early, when its two names could not be
        // matched, or when no key remains.
        if (!header || key.isEmpty()) {
            ++table.leftOut;
            continue;
        }
        // Position, date, permissions and link target come from libarchive; the folder mark, size
        // and encryption are then taken from 7z.
        ArchiveEntry entry = entryOf(*header);
        entry.isDirectory = member.entry.isDirectory;
        entry.size = member.entry.size;
        entry.isEncrypted = member.entry.isEncrypted;
        table.entries.insert(key, entry);
    }
    return table;
}

AsyncStream<FileItem> TarArchiveProvider::ls(const QString& path, bool includeHidden)
{
    // Works on its own copy, so a disconnect or a new connect in another thread cannot change the
    // table during the loop.
    const Table table = this->table();
    QString prefix = keyOf(path);
    // The slash keeps "doc" from matching "docs/x". For the root the prefix stays empty and every
    // key passes.
    if (!prefix.isEmpty())
        prefix += QLatin1Char('/');
    QList<FileItem> items;
    QSet<QString> seen;
    for (auto entry = table.entries.cbegin(); entry != table.entries.cend(); ++entry) {
        if (!entry.key().startsWith(prefix))
            continue;
        const QString rest = entry.key().mid(prefix.size());
        // Listing /docs with the key "docs/a/b.txt" gives the prefix "docs/", the rest "a/b.txt"
        // and the child "a".
        const QString child = rest.section(QLatin1Char('/'), 0, 0);
        if (rest.isEmpty() || (!includeHidden && child.startsWith(QLatin1Char('.'))) || seen.contains(child))
            continue;
        // Several keys can lead to one child, such as "docs/a/b" and "docs/a/c"; the first one met
        // adds it and the rest are skipped.
        seen.insert(child);
        // When a deeper key is met first, the child's own entry is looked up. If the archive has
        // no member for that folder, it is shown as an implied one.
        const ArchiveEntry described
            = rest == child ? *entry : table.entries.value(prefix + child, ArchiveEntry::impliedFolder());
        items.append(
            described.item(child, QLatin1Char('/') + prefix + child, child.startsWith(QLatin1Char('.'))));
    }
    return streamOf(items);
}

FileItem TarArchiveProvider::stat(const QString& path)
{
    const Table table = this->table();
    const QString key = keyOf(path);
    const QString name = memberName(key);
    const auto entry = table.entries.constFind(key);
    if (!key.isEmpty() && entry != table.entries.cend())
        return entry->item(name, QLatin1Char('/') + key, name.startsWith(QLatin1Char('.')));
    // An archive may hold "a/b" without a member "a"; the folder then exists only through what
    // lies below it.
    if (!key.isEmpty() && hasMembersBelow(table, key))
        return ArchiveEntry::impliedFolder().item(name, QLatin1Char('/') + key,
                                                  name.startsWith(QLatin1Char('.')));
    throw TessalError::notFound(path);
}

bool TarArchiveProvider::exists(const QString& path)
{
    const Table table = this->table();
    const QString key = keyOf(path);
    // The root has an empty key and exists without a lookup.
    return key.isEmpty() || table.entries.contains(key) || hasMembersBelow(table, key);
}

AsyncStream<FileItem> TarArchiveProvider::search(const QString& query, const QString& in,
                                                 const SearchOptions&)
{
    const Table table = this->table();
    const QString base = keyOf(in);
    const QString lowered = query.toLower();
    QList<FileItem> items;
    for (auto entry = table.entries.cbegin(); entry != table.entries.cend(); ++entry) {
        // Only members below the folder are searched, not the folder itself. Implied folders have
        // no entry and so are not found.
        if (!base.isEmpty() && !entry.key().startsWith(base + QLatin1Char('/')))
            continue;
        const QString name = memberName(entry.key());
        // Only the last part of the key is matched, ignoring case, so a hit in a parent folder's
        // name does not bring in its contents.
        if (name.toLower().contains(lowered))
            items.append(
                entry->item(name, QLatin1Char('/') + entry.key(), name.startsWith(QLatin1Char('.'))));
    }
    return streamOf(items);
}

QString TarArchiveProvider::extractToTemporary(const QString& internalPath)
{
    const QString key = TarListing::normalize(internalPath);
    return extractThroughStream(key, [&](const ByteStream::Sink& sink) { readStream(key, sink); });
}

TarArchiveProvider::Table TarArchiveProvider::table() const
{
    // The copy is made under the lock; Qt shares the hash's data until one side changes it, so
    // this stays cheap for large archives.
    std::lock_guard lock(m_tableMutex);
    return m_table;
}

QString TarArchiveProvider::keyOf(const QString& path) const
{
    // Lookups must use this form, because the table's keys went through the same normalize when
    // they were built.
    return TarListing::normalize(ArchiveEntryTable::memberKey(path, archivePath()));
}

bool TarArchiveProvider::hasMembersBelow(const Table& table, const QString& key) const
{
    const QString prefix = key + QLatin1Char('/');
    // The hash has no order, so finding a prefix means a scan that stops at the first hit.
    for (auto entry = table.entries.cbegin(); entry != table.entries.cend(); ++entry) {
        if (entry.key().startsWith(prefix))
            return true;
    }
    return false;
}

void TarArchiveProvider::readStream(const QString& path, const ByteStream::Sink& sink)
{
    const Table table = this->table();
    const QString key = keyOf(path);
    const auto entry = table.entries.constFind(key);
    // The key must have an entry of its own, so the root and implied folders end here as not
    // found.
    if (key.isEmpty() || entry == table.entries.cend())
        throw TessalError::notFound(path);
    if (entry->isDirectory)
        throw TessalError::notAFile(path);
    if (entry->linkNamesNoFile)
        throw ArchiveLinks::noFile(key, entry->linkTarget.value_or(QString()));
    // The member is found by position, not by name, so with repeated names the data comes from the
    // one whose entry the table kept.
    encryptionAware([&] { m_reader.read(entry->index.value_or(-1), std::nullopt, path, sink); });
}

void TarArchiveProvider::downloadToLocal(const QString& path, const QString& localPath,
                                         const FileTransferRequest& request)
{
    // The pieces go to a staged file; if readStream throws, commit is not reached and the
    // destination does not get a partial file.
    StagedFileWriter file(localPath);
    // Without a size hint this is 0, which turns off the reports between pieces and avoids a
    // division by zero.
    const double size = request.sizeHint ? double(*request.sizeHint) : 0;
    readStream(path, [&](const QByteArray& piece) {
        file.append(piece);
        // The hint may be too small: 150 bytes written against a hint of 100 is reported as 1.0,
        // not 1.5.
        if (request.progress && size > 0)
            request.progress(std::min(1.0, double(file.bytesWritten()) / size));
    });
    // A resumed transfer keeps what appeared at the destination meanwhile.
    file.commit(request.overwrite && !request.resume);
    // Sent after the commit, so a final report also arrives for empty files and unknown sizes.
    if (request.progress)
        request.progress(1.0);
}

void TarArchiveProvider::uploadFromLocal(const QString&, const QString& path, const FileTransferRequest&)
{
    // Archives are read-only here, so an upload is refused before the local file is touched.
    throw TessalError::permissionDenied(path);
}
