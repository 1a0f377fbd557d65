/*
 * Offers an FTP server as a file provider by handing each operation to curl: listings go through
 * the lister, uploads through the uploader, and both share one runner with this class. connect()
 * tests the login by listing the root and sets a flag, which the other operations check before
 * they reach the server. Paths meant for FTP commands pass through commandPath() first. Operations
 * block and throw TessalError, except ls() and search(), which work on the I/O pool and report
 * through a stream.
 */
#include "TessalCore/ftp/FTPProvider.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/ftp/FTPCredentialGuard.h"
#include "TessalCore/ftp/FTPCurlRunner.h"
#include "TessalCore/ftp/FTPLister.h"
#include "TessalCore/ftp/FTPUploader.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/PartialFile.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/IoPool.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferThrottle.h"

#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kNotConnected = QStringLiteral("Not connected");

// "a/b" becomes "/a/b", so a command does not depend on the folder the login starts in.
QString absoluteFtpPath(const QString& path)
{
    return path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
}

// A line break would end the command line and start one of the caller's
// choosing; argument vectors cannot carry NUL.
QString commandPath(const QString& path)
{
    if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')) || path.contains(QChar(0)))
        throw TessalError::invalidPath(path);
    return absoluteFtpPath(path);
}

// The host becomes part of a URL: a "/", "@", "?" or "#" in it would make
// curl connect somewhere else than the text shows, and the password go there.
bool isUsableHost(const QString& host)
{
    // A leading "-" could be read as an option on a command line.
    if (host.isEmpty() || host.startsWith(QLatin1Char('-')))
        return false;
    // Codes up to 32 cover the space and the control characters, 127 is DEL. "%" is barred because
    // a URL escape could bring in one of the other characters.
    return std::none_of(host.begin(), host.end(), [](QChar c) {
        return c.unicode() <= 32 || c.unicode() == 127 || QStringView(u"/@?#\\%").contains(c);
    });
}

// An empty query matches every name.
bool matches(const QString& name, const QString& query, bool caseSensitive)
{
    return name.contains(query, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

// write() may take only part of the data: if 4 of 10 bytes go out, the next round starts at offset
// 4 with 6 left. A return of 0 sets no errno, so it is reported as EIO rather than tried forever.
void writeAll(int fd, const QByteArray& data, const QString& path)
{
    qsizetype offset = 0;
    while (offset < data.size()) {
        const ssize_t wrote = ::write(fd, data.constData() + offset, size_t(data.size() - offset));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            throw TessalError::unknown(PlatformError::fromErrno(wrote < 0 ? errno : EIO, path));
        offset += wrote;
    }
}

// A new file readable by the user only, in the private temp folder; removed
// when this goes.
class PrivateTempFile
{
public:
    explicit PrivateTempFile(const QByteArray& data)
    {
        QString folder;
        try {
            folder = AppPaths::tempRoot();
        } catch (const PlatformException& error) {
            throw TessalError::unknown(error.error());
        }
        m_path = folder + QStringLiteral("/qm_ftp_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        // O_EXCL and O_NOFOLLOW make the open fail if anything, even a link, already has this
        // name, so the data never lands in a file someone else made. Mode 0600 applies from the
        // moment the file exists.
        FileDescriptor fd(::open(PathCodec::encode(m_path).constData(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.isValid())
            throw TessalError::unknown(PlatformError::fromErrno(errno, m_path));
        m_created = true;
        writeAll(fd.get(), data, m_path);
    }
    ~PrivateTempFile()
    {
        if (m_created)
            ::unlink(PathCodec::encode(m_path).constData());
    }
    // A copy would remove the file while the other object still uses its path.
    PrivateTempFile(const PrivateTempFile&) = delete;
    PrivateTempFile& operator=(const PrivateTempFile&) = delete;

    const QString& path() const { return m_path; }

private:
    QString m_path;
    bool m_created = false;
};

// What a partial download belongs to: this file of this server as it is
// now. Another file, or this one changed, starts afresh.
QString partialIdentity(const FTPConnectionConfig& config, const QString& path,
                        const std::optional<FileItem>& item)
{
    // User name and path are filled in by one arg() call, so a "%4" inside the user name is not
    // taken for the path's place. A listed file of 500 bytes adds its size and time, as in
    // "ftp|host|21|user|/a|500|1700000000"; when either changes, the identity no longer matches.
    QString identity
        = QStringLiteral("ftp|%1|%2|%3|%4|").arg(config.host).arg(config.port).arg(config.username, path);
    if (item)
        identity += QString::number(item->size()) + QLatin1Char('|')
            + QString::number(item->modificationDate().toSecsSinceEpoch());
    return identity;
}

// A partial file that got no bytes is nothing to continue from.
void removeIfEmpty(const QString& path)
{
    const QByteArray encoded = PathCodec::encode(path);
    struct stat status;
    // lstat() looks at the name itself, so a link or a folder in this place is left alone, as is a
    // file that holds bytes worth resuming.
    if (::lstat(encoded.constData(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0)
        ::unlink(encoded.constData());
}

}  // namespace

const QString FTPProvider::kProviderID = QStringLiteral("ftp");

// The base class is built first, so config.host is read before config is moved into m_config.
// Without given defaults the standard ones are used. The lister and uploader get the same runner,
// and the uploader also the same lister, so what the lister learns about the server serves all of
// them.
FTPProvider::FTPProvider(FTPConnectionConfig config, QString rootPath, FTPCurlTools tools,
                         UserDefaults* defaults)
    : ProviderBase(kProviderID, QStringLiteral("FTP: ") + config.host, std::move(rootPath))
    , m_config(std::move(config))
    , m_defaults(defaults ? *defaults : UserDefaults::standard())
    , m_runner(std::make_shared<FTPCurlRunner>(m_config, std::move(tools), m_defaults))
    , m_lister(std::make_shared<FTPLister>(m_runner))
    , m_uploader(std::make_shared<FTPUploader>(m_runner, m_lister))
{
}

FTPProvider::~FTPProvider() = default;

ProviderTraits FTPProvider::traits() const
{
    ProviderTraits traits;
    traits.reconnectsAutomatically = true;
    traits.keepsNamesAsSent = true;
    return traits;
}

// A provider of another kind fails the cast and gives false. Two separate objects with equal
// settings count as the same storage.
bool FTPProvider::sharesStorageWith(const TessalProvider& other) const
{
    const auto* server = dynamic_cast<const FTPProvider*>(&other);
    return server && m_config == server->m_config;
}

std::optional<ServerLogin> FTPProvider::serverLogin() const
{
    return ServerLogin{kProviderID, m_config.host, m_config.port, m_config.username, m_config.useTLS};
}

// Tests only the flag: connect() has succeeded and disconnect() has not been called since. It does
// not ask whether the server still answers.
void FTPProvider::requireConnection() const
{
    if (!isConnected())
        throw TessalError::connectionFailed(kNotConnected);
}

void FTPProvider::connect()
{
    // Must come before the first curl run, because that run already sends the login to whatever
    // the URL names.
    if (!isUsableHost(m_config.host))
        throw TessalError::connectionFailed(QStringLiteral("Not a usable host name: ") + m_config.host);
    const CurlResult result = m_runner->list(QStringLiteral("/"));
    if (!result.succeeded()) {
        const QString reason = result.errorText();
        throw TessalError::connectionFailed(reason.isEmpty() ? QStringLiteral("FTP connection failed")
                                                             : reason);
    }
    setConnected(true);
}

// Closes nothing on the server. A listing or search already running does not look at the flag
// again.
void FTPProvider::disconnect()
{
    setConnected(false);
}

AsyncStream<FileItem> FTPProvider::ls(const QString& path, bool includeHidden)
{
    if (!isConnected())
        return AsyncStream<FileItem>::failed(TessalError::connectionFailed(kNotConnected));
    // The task holds its own share of the lister and not this object, so it may outlive the
    // provider. entries() reads the whole folder before the first item is yielded, so a listing
    // error comes before any item. A refused yield ends the loop early.
    return AsyncStream<FileItem>::run(ioPool(),
                                      [lister = m_lister, path, includeHidden](const auto& continuation) {
                                          for (const FileItem& item : lister->entries(path, includeHidden)) {
                                              if (!continuation.yield(item))
                                                  return;
                                          }
                                      });
}

// With recursive, "/a/b/c" sends MKD for "/a", "/a/b" and "/a/b/c" in one run, outermost first,
// since a folder can only be made inside one that exists. The search starts at index 1 to pass
// over the root's slash. The true in each parent's command lets that command fail without failing
// the run.
void FTPProvider::mkdir(const QString& path, bool recursive)
{
    requireConnection();
    const QString target = commandPath(path);
    QList<FTPCurlRunner::Command> commands;
    if (recursive) {
        // Parents that exist already refuse their MKD; only the last one counts.
        for (qsizetype slash = target.indexOf(QLatin1Char('/'), 1); slash > 0;
             slash = target.indexOf(QLatin1Char('/'), slash + 1))
            commands.append({QStringLiteral("MKD"), target.left(slash), true});
    }
    commands.append({QStringLiteral("MKD"), target});
    if (!m_runner->commands(commands).succeeded())
        throw TessalError::permissionDenied(path);
}

// The bytes travel down to this machine and up again, held whole in memory in between. The source
// is read completely before the destination is touched, so a failed read leaves the destination as
// it was.
void FTPProvider::cp(const QString& source, const QString& destination, bool overwrite,
                     const ProgressCallback&)
{
    write(destination, read(source), overwrite);
}

void FTPProvider::mv(const QString& source, const QString& destination, bool overwrite,
                     const ProgressCallback&)
{
    requireConnection();
    const QString from = commandPath(source);
    const QString to = commandPath(destination);
    if (!overwrite && exists(destination))
        throw TessalError::alreadyExists(destination);
    // RNTO applies to the name given by the RNFR just before it on the same connection, so both go
    // in a single commands() call. With overwrite set, the server decides whether an existing
    // target may be replaced.
    if (!m_runner->commands({{QStringLiteral("RNFR"), from}, {QStringLiteral("RNTO"), to}}).succeeded())
        throw TessalError::permissionDenied(source);
}

void FTPProvider::rm(const QString& path, bool recursive)
{
    requireConnection();
    removeRecursively(path, recursive);
}

// Works from the bottom up, because a server normally refuses RMD on a folder that still has
// contents. Each child is looked up afresh by its own path. The first refusal throws and ends the
// whole removal; what was removed before it stays removed. Without recursive, a folder gets a bare
// RMD.
void FTPProvider::removeRecursively(const QString& path, bool recursive)
{
    const QString target = commandPath(path);
    std::optional<FileItem> item;
    try {
        item = m_lister->stat(path);
    } catch (const TessalError&) {
        // Not listed: the server's own answer to DELE says what is there.
    }
    QString verb = QStringLiteral("DELE");
    if (item && item->isDirectory()) {
        verb = QStringLiteral("RMD");
        // Hidden entries are included, since one left behind would keep the folder from being
        // empty.
        if (recursive) {
            // The whole listing first: removing while listing would skip entries.
            const QList<FileItem> children = m_lister->entries(path, true);
            for (const FileItem& child : children)
                removeRecursively(child.path(), true);
        }
    }
    if (!m_runner->commands({{verb, target}}).succeeded())
        throw TessalError::permissionDenied(path);
}

// The whole file is held in memory. A failed run of any kind is reported as notFound.
QByteArray FTPProvider::read(const QString& path)
{
    requireConnection();
    CurlResult result = m_runner->download(path);
    if (!result.succeeded())
        throw TessalError::notFound(path);
    return std::move(result.output);
}

void FTPProvider::write(const QString& path, const QByteArray& data, bool overwrite)
{
    requireConnection();
    const QString target = commandPath(path);
    // The runner uploads from a local path, so the bytes go through a temp file. It is declared
    // before the upload and lives until the function returns, after the last use of its path.
    const PrivateTempFile file(data);
    // The uploader decides which server path and extras to use and calls back for the transfer
    // itself, so serverPath has to be used here rather than target.
    const CurlResult result = m_uploader->upload(
        target, overwrite, [&](const QString& serverPath, const FTPCurlRunner::TransferExtras& extras) {
            return m_runner->upload(file.path(), serverPath, extras);
        });
    if (!result.succeeded())
        throw TessalError::permissionDenied(path);
}

FileItem FTPProvider::stat(const QString& path)
{
    requireConnection();
    return m_lister->stat(path);
}

// False says only that the entry could not be found listed: it is also the answer when not
// connected, when the parent cannot be listed, and for "/".
bool FTPProvider::exists(const QString& path)
{
    if (!isConnected())
        return false;
    try {
        m_lister->stat(path);
        return true;
    } catch (const TessalError&) {
        return false;
    }
}

AsyncStream<FileItem> FTPProvider::search(const QString& query, const QString& in,
                                          const SearchOptions& options)
{
    if (!isConnected())
        return AsyncStream<FileItem>::failed(TessalError::connectionFailed(kNotConnected));
    return AsyncStream<FileItem>::run(
        ioPool(), [lister = m_lister, query, in, options](const auto& continuation) {
            int count = 0;
            // Depth-first, a matching folder before its contents.
            std::function<bool(const QString&)> walk = [&](const QString& folder) {
                // walk returns false to stop the whole search and true to carry on with the next
                // entry. This check comes before each folder's listing, so a maxResults of 0 lists
                // nothing, and a cancelled search starts no further listing.
                if (count >= options.maxResults || continuation.isCancelled())
                    return false;
                QList<FileItem> entries;
                // A folder that cannot be listed is passed over so that its siblings are still
                // searched. If it is the starting folder, the search ends with no results and no
                // error.
                try {
                    entries = lister->entries(folder, options.includeHidden);
                } catch (const TessalError&) {
                    return true;
                }
                for (const FileItem& entry : entries) {
                    if (matches(entry.name(), query, options.caseSensitive)) {
                        // The match is yielded before it is counted: with maxResults 2, the second
                        // match is still delivered and then ends the search.
                        if (!continuation.yield(entry) || ++count >= options.maxResults)
                            return false;
                    }
                    // Folders are entered whether or not their own name matches. A false from
                    // below is handed up through all the levels.
                    if (entry.isDirectory() && options.recursive && !walk(entry.path()))
                        return false;
                }
                return true;
            };
            walk(in);
        });
}

// FTP has no way to announce changes, so the stream ends at once without an event.
AsyncStream<FileSystemEvent> FTPProvider::watch(const QString&)
{
    auto [stream, continuation] = AsyncStream<FileSystemEvent>::make();
    continuation.finish();
    return stream;
}

void FTPProvider::download(const QString& remotePath, const QString& localPath,
                           const std::function<void(double)>& progress, bool overwrite)
{
    requireConnection();
    // Called only for its check, which throws on line breaks and NUL; the runner is given the path
    // as it came.
    commandPath(remotePath);
    const auto token = TransferCancellationToken::current();
    const auto throttle = TransferThrottle::current();
    const qint64 cap = throttle ? throttle->bytesPerSecond() : 0;
    std::optional<FileItem> item;
    try {
        item = m_lister->stat(remotePath);
    } catch (const TessalError&) {
        // Unlisted: the download says what is there, and nothing is resumed.
    }
    // A link lists its own size, not its target's.
    if (item && item->isSymlink())
        item.reset();
    // Without an item the identity carries no size or time, and the expected size is given as 0.
    PartialFile partial(localPath, partialIdentity(m_config, remotePath, item), item ? item->size() : 0, 0);
    const qint64 offset = partial.offset();
    // Everything is already here, for instance when an earlier run fetched all 1000 of 1000 bytes
    // but did not get to finish(). With 400 of 1000, the transfer continues from byte 400.
    if (item && offset >= item->size()) {
        if (progress)
            progress(1.0);
    } else {
        const CurlResult result = m_runner->transfer(FTPCurlRunner::Direction::download, remotePath,
                                                     partial.path(), cap, progress, {offset, {}});
        // Read once, so the cleanup and the throw below act on the same answer even if the token
        // is cancelled between them.
        const bool cancelled = token && token->isCancelled();
        if (cancelled || !result.succeeded())
            removeIfEmpty(partial.path());
        // Comes before the check of the result, so that a run broken off by the user is reported
        // as cancelled and not as a lost connection.
        if (cancelled)
            throw TessalError::operationCancelled();
        if (!result.succeeded())
            throw TessalError::connectionFailed(
                result.startFailure.isEmpty() ? QStringLiteral("Download failed") : result.startFailure);
    }
    // Reached only with the complete content in the partial file; each failure above has thrown by
    // now. Whether an existing local file may be replaced is left to this call.
    partial.finish(overwrite);
}

void FTPProvider::upload(const QString& localPath, const QString& remotePath,
                         const std::function<void(double)>& progress, bool overwrite)
{
    requireConnection();
    // Without TLS, FTP sends file contents in the clear, so a file that looks like it holds
    // credentials is refused unless the user defaults allow it for this host. The test comes
    // before anything is sent.
    if (!m_config.useTLS && FTPCredentialGuard::looksLikeCredentialFile(localPath)
        && !FTPCredentialGuard::isAllowed(m_defaults, m_config.host))
        throw TessalError::permissionDenied(FTPCredentialGuard::refusalMessage(localPath, m_config.host));
    const auto token = TransferCancellationToken::current();
    const auto throttle = TransferThrottle::current();
    const qint64 cap = throttle ? throttle->bytesPerSecond() : 0;
    // The uploader gets the cancel test as well as the transfer, so that it can ask between its
    // own steps.
    const CurlResult result = m_uploader->upload(
        commandPath(remotePath), overwrite,
        [&](const QString& serverPath, const FTPCurlRunner::TransferExtras& extras) {
            return m_runner->transfer(FTPCurlRunner::Direction::upload, serverPath, localPath, cap, progress,
                                      extras);
        },
        [&] { return token && token->isCancelled(); });
    // Cancellation counts even if the upload has succeeded, so after operationCancelled the file
    // may be on the server.
    if (token && token->isCancelled())
        throw TessalError::operationCancelled();
    if (!result.succeeded())
        throw TessalError::connectionFailed(result.startFailure.isEmpty() ? QStringLiteral("Upload failed")
                                                                          : result.startFailure);
}

// Only the progress callback and the overwrite flag come from the request; the cancel token and
// the speed limit are picked up by download() from the current transfer. uploadFromLocal() works
// the same way through upload().
void FTPProvider::downloadToLocal(const QString& remotePath, const QString& localPath,
                                  const FileTransferRequest& request)
{
    download(remotePath, localPath, request.progress, request.overwrite);
}

void FTPProvider::uploadFromLocal(const QString& localPath, const QString& remotePath,
                                  const FileTransferRequest& request)
{
    upload(localPath, remotePath, request.progress, request.overwrite);
}
