#include "TessalCore/archive/TarArchiveProvider.h"

#include "TessalCore/archive/ArchiveEntryTable.h"
#include "TessalCore/archive/ArchiveToolRun.h"
#include "TessalCore/archive/MemberFolder.h"
#include "TessalCore/archive/MemberStream.h"
#include "TessalCore/archive/TarListing.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/StagedFileWriter.h"
#include "TessalCore/platform/PlatformError.h"
#include "TessalCore/process/ProcessRequest.h"

#include <QSet>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>

namespace {

QString lastComponent(const QString& key)
{
    return key.mid(key.lastIndexOf(QLatin1Char('/')) + 1);
}

TessalError toolFailure(const ArchiveToolRun& run)
{
    const QString text = run.errorText.value_or(QString()).trimmed();
    if (text.contains(QStringLiteral("encrypt"), Qt::CaseInsensitive))
        return TessalError::connectionFailed(QStringLiteral("Archive is encrypted. Password required."));
    return TessalError::connectionFailed(text.isEmpty() ? QStringLiteral("Couldn't read the archive") : text);
}

void writeAll(int fd, const QByteArray& piece, const QString& path)
{
    for (qsizetype written = 0; written < piece.size();) {
        const ssize_t count = ::write(fd, piece.constData() + written, size_t(piece.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw TessalError::unknown(PlatformError::fromErrno(errno, path));
        written += count;
    }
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
{
}

bool TarArchiveProvider::canBrowse(const QString& fileName)
{
    const QString name = LocalPath::lastComponent(fileName).toLower();
    static const QSet<QString> extensions{QStringLiteral("tar"), QStringLiteral("tgz"),
                                          QStringLiteral("tbz"), QStringLiteral("tbz2"),
                                          QStringLiteral("txz"), QStringLiteral("7z")};
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && extensions.contains(name.mid(dot + 1)))
        return true;
    for (const char* suffix : {".tar.gz", ".tar.bz2", ".tar.xz", ".tar.zst"}) {
        if (name.endsWith(QLatin1String(suffix)))
            return true;
    }
    return false;
}

ProviderTraits TarArchiveProvider::traits() const
{
    ProviderTraits traits;
    // A class built on this one answers for itself.
    traits.isArchive = typeid(*this) == typeid(TarArchiveProvider);
    return traits;
}

void TarArchiveProvider::connect()
{
    requireArchiveFile();
    const QByteArray mtree
        = runTool({QStringLiteral("--format=mtree"), QStringLiteral("--options=!all,type,size,time,mode"),
                   QStringLiteral("-cf"), QStringLiteral("-"), QLatin1Char('@') + absoluteArchivePath()});
    const QByteArray plain = runTool({QStringLiteral("-tf"), absoluteArchivePath()});
    Table table{TarListing::parseMtree(mtree), TarListing::parseStoredNames(plain)};
    {
        std::lock_guard lock(m_tableMutex);
        m_table = std::move(table);
    }
    setConnected(true);
}

void TarArchiveProvider::disconnect()
{
    setConnected(false);
    std::lock_guard lock(m_tableMutex);
    m_table = Table();
}

AsyncStream<FileItem> TarArchiveProvider::ls(const QString& path, bool includeHidden)
{
    const Table table = this->table();
    QString prefix = keyOf(path);
    if (!prefix.isEmpty())
        prefix += QLatin1Char('/');
    QList<FileItem> items;
    QSet<QString> seen;
    for (auto entry = table.entries.cbegin(); entry != table.entries.cend(); ++entry) {
        if (!entry.key().startsWith(prefix))
            continue;
        const QString rest = entry.key().mid(prefix.size());
        const QString child = rest.section(QLatin1Char('/'), 0, 0);
        if (rest.isEmpty() || (!includeHidden && child.startsWith(QLatin1Char('.'))) || seen.contains(child))
            continue;
        seen.insert(child);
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
    const QString name = lastComponent(key);
    const auto entry = table.entries.constFind(key);
    if (!key.isEmpty() && entry != table.entries.cend())
        return entry->item(name, QLatin1Char('/') + key, name.startsWith(QLatin1Char('.')));
    if (!key.isEmpty() && hasMembersBelow(table, key))
        return ArchiveEntry::impliedFolder().item(name, QLatin1Char('/') + key,
                                                  name.startsWith(QLatin1Char('.')));
    throw TessalError::notFound(path);
}

bool TarArchiveProvider::exists(const QString& path)
{
    const Table table = this->table();
    const QString key = keyOf(path);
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
        if (!base.isEmpty() && !entry.key().startsWith(base + QLatin1Char('/')))
            continue;
        const QString name = lastComponent(entry.key());
        if (name.toLower().contains(lowered))
            items.append(
                entry->item(name, QLatin1Char('/') + entry.key(), name.startsWith(QLatin1Char('.'))));
    }
    return streamOf(items);
}

QString TarArchiveProvider::extractToTemporary(const QString& internalPath)
{
    const QString key = TarListing::normalize(internalPath);
    const QString name = lastComponent(key);
    // The file is named after the member's last component alone; one that
    // names no file of its own could place it outside the folder.
    if (name.isEmpty() || name == QStringLiteral("..") || name == QStringLiteral("."))
        throw TessalError::notFound(key);
    MemberFolder folder(QStringLiteral("tar_"));
    const QString file = folder.path() + QLatin1Char('/') + name;
    const FileDescriptor output(::open(PathCodec::encode(file).constData(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!output.isValid())
        throw TessalError::unknown(PlatformError::fromErrno(errno, file));
    readStream(key, [&](const QByteArray& piece) { writeAll(output.get(), piece, file); });
    folder.keep();
    return file;
}

QString TarArchiveProvider::literalPattern(const QString& name)
{
    QString pattern;
    pattern.reserve(name.size() + 4);
    for (const QChar character : name) {
        if (character == QLatin1Char('*') || character == QLatin1Char('?') || character == QLatin1Char('[')
            || character == QLatin1Char('\\'))
            pattern += QLatin1Char('\\');
        pattern += character;
    }
    return pattern;
}

TarArchiveProvider::Table TarArchiveProvider::table() const
{
    std::lock_guard lock(m_tableMutex);
    return m_table;
}

QString TarArchiveProvider::keyOf(const QString& path) const
{
    return TarListing::normalize(ArchiveEntryTable::memberKey(path, archivePath()));
}

bool TarArchiveProvider::hasMembersBelow(const Table& table, const QString& key) const
{
    const QString prefix = key + QLatin1Char('/');
    for (auto entry = table.entries.cbegin(); entry != table.entries.cend(); ++entry) {
        if (entry.key().startsWith(prefix))
            return true;
    }
    return false;
}

QByteArray TarArchiveProvider::runTool(const QStringList& arguments) const
{
    ProcessRequest request;
    request.program = m_tools.tar;
    request.arguments = arguments;
    request.environment = {{QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8")}};
    const ArchiveToolRun run = ArchiveToolRun::run(request);
    if (run.cancelled)
        throw TessalError::operationCancelled();
    if (!run.succeeded())
        throw toolFailure(run);
    return run.output;
}

void TarArchiveProvider::readStream(const QString& path, const ByteStream::Sink& sink)
{
    const ArchiveToolRun run = MemberStream::fromTool(memberRequest(path), sink);
    if (!run.succeeded())
        throw toolFailure(run);
}

void TarArchiveProvider::downloadToLocal(const QString& path, const QString& localPath,
                                         const FileTransferRequest& request)
{
    ProcessRequest tool = memberRequest(path);
    StagedFileWriter file(localPath);
    tool.outputFile = file.descriptor();
    if (request.progress && request.sizeHint && *request.sizeHint > 0) {
        tool.onTick = [&request, fd = file.descriptor(), size = double(*request.sizeHint)] {
            struct stat info;
            if (::fstat(fd, &info) == 0)
                request.progress(std::min(1.0, double(info.st_size) / size));
        };
    }
    const ArchiveToolRun run = ArchiveToolRun::run(tool);
    if (run.cancelled)
        throw TessalError::operationCancelled();
    if (!run.succeeded())
        throw toolFailure(run);
    // A resumed transfer keeps what appeared at the destination meanwhile.
    file.commit(request.overwrite && !request.resume);
    if (request.progress)
        request.progress(1.0);
}

void TarArchiveProvider::uploadFromLocal(const QString&, const QString& path, const FileTransferRequest&)
{
    throw TessalError::permissionDenied(path);
}

ProcessRequest TarArchiveProvider::memberRequest(const QString& path) const
{
    const Table table = this->table();
    const QString key = keyOf(path);
    const auto entry = table.entries.constFind(key);
    if (key.isEmpty() || entry == table.entries.cend())
        throw TessalError::notFound(path);
    if (entry->isDirectory)
        throw TessalError::notAFile(path);
    // A member the plain list does not name under this key (the description
    // rewrites names such as "../x") has no name that reads exactly it.
    const auto stored = table.storedNames.constFind(key);
    if (stored == table.storedNames.cend())
        throw TessalError::notFound(path);
    ProcessRequest request;
    request.program = m_tools.tar;
    // "--" so a member named "-x" is no option.
    request.arguments
        = {QStringLiteral("-xOf"), absoluteArchivePath(), QStringLiteral("--"), literalPattern(*stored)};
    request.environment = {{QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8")}};
    return request;
}
