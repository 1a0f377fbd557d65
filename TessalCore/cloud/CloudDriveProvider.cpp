/*
 * Routes file operations either to a LocalProvider working in the vendor's sync folder or to the
 * vendor's REST interface. syncFolder() makes the choice anew for each call and returns its own
 * copy of the local provider and folder path, so the mutex is held just for the copy and a
 * disconnect() on another thread cannot destroy the provider during an operation. Drive paths pass
 * through inward() on the way in, and items through rebuilt() on the way out. connect() or
 * adoptSyncFolder() has to install the folder first; until then calls fall through to the
 * interface, whose session is not open.
 */
#include "TessalCore/cloud/CloudDriveProvider.h"

#include "TessalCore/cloud/CloudDriveInterface.h"
#include "TessalCore/cloud/CloudDriveSession.h"
#include "TessalCore/cloud/CloudSyncFolders.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/http/HttpClient.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/local/StagedFileWriter.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/runtime/IoPool.h"

namespace {

// Adapts a callback that wants a fraction to the local provider's byte counts: 50 of 200 bytes
// gives 0.25. An empty callback stays empty, and a report with a total of zero is dropped, which
// avoids the division by zero.
ProgressCallback fractionOf(const std::function<void(double)>& progress)
{
    if (!progress)
        return {};
    return [progress](const OperationProgress& done) {
        if (done.bytesTotal > 0)
            progress(double(done.bytesCompleted) / double(done.bytesTotal));
    };
}

}  // namespace

// The base class is initialised before m_vendor, so it reads the vendor's strings before they are
// moved away. makeInterface runs during construction and receives m_session and m_environment, so
// both must stay declared ahead of m_interface in the header: members are initialised in that
// order, not in the order written here.
CloudDriveProvider::CloudDriveProvider(Vendor vendor, const QString& account,
                                       std::optional<QString> accessToken,
                                       std::optional<QDateTime> tokenExpiry, bool useCloudStorage,
                                       CloudDriveEnvironment environment, const InterfaceMaker& makeInterface)
    : ProviderBase(vendor.providerID, vendor.displayPrefix + account, QStringLiteral("/"))
    , m_vendor(std::move(vendor))
    , m_accessToken(std::move(accessToken))
    , m_tokenExpiry(std::move(tokenExpiry))
    , m_useCloudStorage(useCloudStorage)
    , m_environment(std::move(environment))
    , m_session(std::make_shared<CloudDriveSession>(m_environment.http ? *m_environment.http
                                                                       : HttpClient::shared()))
    , m_interface(makeInterface(m_session, m_environment))
{
}

CloudDriveProvider::~CloudDriveProvider() = default;

QString CloudDriveProvider::home() const
{
    return m_environment.home.value_or(CloudSyncFolders::home());
}

void CloudDriveProvider::adoptSyncFolder(const QString& folder)
{
    // Rooted at "/" and not at the folder, so that downloadToLocal() and uploadFromLocal() can
    // copy to and from places outside it. Staying inside the folder therefore depends on each
    // drive path going through inward() first.
    auto local = std::make_shared<LocalProvider>(QStringLiteral("/"));
    QMutexLocker lock(&m_mutex);
    m_local = std::move(local);
    m_syncFolderPath = folder;
}

std::optional<CloudDriveProvider::SyncFolder> CloudDriveProvider::syncFolder() const
{
    QMutexLocker lock(&m_mutex);
    // disconnect() clears m_local but leaves m_syncFolderPath set, so m_local is what tells an
    // installed folder from a dropped one.
    if (!m_useCloudStorage || !m_local || !m_syncFolderPath)
        return std::nullopt;
    return SyncFolder{m_local, SyncFolderPaths(*m_syncFolderPath)};
}

ProviderCapabilities CloudDriveProvider::capabilities() const
{
    ProviderCapabilities capabilities{ProviderCapabilities::read(),    ProviderCapabilities::write(),
                                      ProviderCapabilities::delete_(), ProviderCapabilities::rename(),
                                      ProviderCapabilities::mkdir(),   ProviderCapabilities::search()};
    // Decided by the mode alone, so watching is announced even before connect() has found the
    // folder.
    if (m_useCloudStorage)
        capabilities.insert(ProviderCapabilities::watch());
    return capabilities;
}

void CloudDriveProvider::connect()
{
    if (m_useCloudStorage) {
        const std::optional<QString> folder = detectSyncFolder(home());
        if (!folder)
            throw TessalError::connectionFailed(m_vendor.syncFolderMissing);
        // The folder is installed before the connected state is set, so whoever sees that state
        // also finds the folder in place.
        adoptSyncFolder(*folder);
        setConnected(true);
        return;
    }
    if (!m_accessToken)
        throw TessalError::authenticationRequired();
    const Clock& clock = m_environment.clock ? *m_environment.clock : Clock::system();
    // With an expiry of 12:00:00, a connect at 11:59:59 goes on and one at 12:00:00 is refused. A
    // token without a recorded expiry passes here and is left to verify().
    if (m_vendor.checksExpiry && m_tokenExpiry && clock.wallNow() >= *m_tokenExpiry)
        throw TessalError::authenticationRequired();
    // The session has to be open before verify(), which sends its request on it. If verify()
    // throws, setConnected(true) is not reached.
    m_session->open(*m_accessToken);
    m_interface->verify();
    setConnected(true);
}

void CloudDriveProvider::disconnect()
{
    std::shared_ptr<LocalProvider> local;
    {
        QMutexLocker lock(&m_mutex);
        // Taken out under the lock but disconnected after it is released, so the local provider's
        // shutdown never runs with the mutex held. A second disconnect() finds null here and skips
        // that step.
        local = std::exchange(m_local, nullptr);
    }
    if (local)
        local->disconnect();
    m_session->close();
    setConnected(false);
}

AsyncStream<FileItem> CloudDriveProvider::forwarded(const SyncFolder& folder,
                                                    AsyncStream<FileItem> local) const
{
    // The job captures its own copies of the stream and the path translator, and not this, so a
    // listing can go on after the provider is destroyed.
    return AsyncStream<FileItem>::run(ioPool(), [local, paths = folder.paths](const auto& out) mutable {
        // Passes a cancel on to the local stream, which would otherwise keep producing items for a
        // reader that has gone.
        out.setOnCancel([local]() mutable { local.cancel(); });
        while (const std::optional<FileItem> item = local.next()) {
            if (!out.yield(paths.rebuilt(*item)))
                return;
        }
    });
}

AsyncStream<FileItem>
CloudDriveProvider::interfaceStream(std::function<QList<FileItem>(CloudDriveInterface&)> work) const
{
    // The weak pointer keeps a queued listing from prolonging the interface's life. Once the job
    // has locked it, the interface stays alive until the listing ends, even if the provider is
    // destroyed meanwhile.
    return AsyncStream<FileItem>::run(
        ioPool(), [weak = std::weak_ptr<CloudDriveInterface>(m_interface), work](const auto& out) {
            const std::shared_ptr<CloudDriveInterface> interface = weak.lock();
            if (!interface)
                throw TessalError::providerNotAvailable();
            // work() returns the complete list before the first item goes out, so a false from
            // yield() cuts short the handing out but not the fetch.
            for (const FileItem& item : work(*interface)) {
                if (!out.yield(item))
                    return;
            }
        });
}

AsyncStream<FileItem> CloudDriveProvider::ls(const QString& path, bool includeHidden)
{
    if (const auto folder = syncFolder()) {
        try {
            // inward() throws for a path outside the folder. Returning that as a failed stream
            // lets the caller meet the error where it reads the items, as it does with errors
            // raised inside the pool job.
            return forwarded(*folder, folder->local->ls(folder->paths.inward(path), includeHidden));
        } catch (const TessalError& error) {
            return AsyncStream<FileItem>::failed(error);
        }
    }
    // The arguments are captured by value because the job may run after ls() has returned and its
    // references are gone.
    return interfaceStream(
        [path, includeHidden](CloudDriveInterface& drive) { return drive.list(path, includeHidden); });
}

AsyncStream<FileItem> CloudDriveProvider::search(const QString& query, const QString& in,
                                                 const SearchOptions& options)
{
    if (const auto folder = syncFolder()) {
        try {
            return forwarded(*folder, folder->local->search(query, folder->paths.inward(in), options));
        } catch (const TessalError& error) {
            return AsyncStream<FileItem>::failed(error);
        }
    }
    return interfaceStream(
        [query, in, options](CloudDriveInterface& drive) { return drive.search(query, in, options); });
}

void CloudDriveProvider::mkdir(const QString& path, bool recursive)
{
    // Returning the void call ends the method, so just one of the two branches runs. The local
    // variable folder holds a share of the local provider until the call is over. The other
    // operations follow the same pattern.
    if (const auto folder = syncFolder())
        return folder->local->mkdir(folder->paths.inward(path), recursive);
    m_interface->makeFolder(path);
}

void CloudDriveProvider::cp(const QString& source, const QString& destination, bool overwrite,
                            const ProgressCallback& progress)
{
    if (const auto folder = syncFolder())
        return folder->local->cp(folder->paths.inward(source), folder->paths.inward(destination), overwrite,
                                 progress);
    // The interface's copy() takes no callback, so progress is not called in this branch; move()
    // is the same.
    m_interface->copy(source, destination, overwrite);
}

void CloudDriveProvider::mv(const QString& source, const QString& destination, bool overwrite,
                            const ProgressCallback& progress)
{
    if (const auto folder = syncFolder())
        return folder->local->mv(folder->paths.inward(source), folder->paths.inward(destination), overwrite,
                                 progress);
    m_interface->move(source, destination, overwrite);
}

void CloudDriveProvider::rm(const QString& path, bool recursive)
{
    if (const auto folder = syncFolder())
        return folder->local->rm(folder->paths.inward(path), recursive);
    m_interface->remove(path);
}

void CloudDriveProvider::removeEmptyDirectory(const QString& path)
{
    if (const auto folder = syncFolder())
        return folder->local->removeEmptyDirectory(folder->paths.inward(path));
    m_interface->removeEmptyFolder(path);
}

QByteArray CloudDriveProvider::read(const QString& path)
{
    if (const auto folder = syncFolder())
        return folder->local->read(folder->paths.inward(path));
    QByteArray content;
    // The whole file is gathered in memory, so readStream() suits large files better. If the
    // transfer throws, the part already received is discarded with the local variable.
    m_interface->readStream(path, [&content](const QByteArray& piece) { content += piece; });
    return content;
}

void CloudDriveProvider::readStream(const QString& path, const ByteStream::Sink& sink)
{
    if (const auto folder = syncFolder())
        return folder->local->readStream(folder->paths.inward(path), sink);
    m_interface->readStream(path, sink);
}

void CloudDriveProvider::write(const QString& path, const QByteArray& data, bool overwrite)
{
    if (const auto folder = syncFolder())
        return folder->local->write(folder->paths.inward(path), data, overwrite);
    m_interface->write(path, data, overwrite);
}

void CloudDriveProvider::writeStream(const QString& path, const ByteStream::Source& source, bool overwrite)
{
    if (const auto folder = syncFolder())
        return folder->local->writeStream(folder->paths.inward(path), source, overwrite);
    m_interface->writeStream(path, source, overwrite);
}

FileItem CloudDriveProvider::stat(const QString& path)
{
    // The path is translated inward for the lookup and the result rebuilt, so the caller gets back
    // an item with a drive path and not the local one.
    if (const auto folder = syncFolder())
        return folder->paths.rebuilt(folder->local->stat(folder->paths.inward(path)));
    return m_interface->stat(path);
}

bool CloudDriveProvider::exists(const QString& path)
{
    if (const auto folder = syncFolder()) {
        try {
            return folder->local->exists(folder->paths.inward(path));
        } catch (const TessalError&) {
            return false;
        }
    }
    // A lost connection gives false just as a missing file does. A caller that acts on absence
    // should ask existence(), which keeps the two apart.
    try {
        m_interface->stat(path);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

Existence CloudDriveProvider::existence(const QString& path)
{
    // The try block covers both branches, so a path that inward() refuses also becomes an answer
    // and not an exception. Exceptions other than TessalError still reach the caller.
    try {
        if (const auto folder = syncFolder())
            return folder->local->existence(folder->paths.inward(path));
        m_interface->stat(path);
        return Existence::yes();
    } catch (const TessalError& error) {
        if (error.kind() == TessalError::Kind::notFound)
            return Existence::no();
        return Existence::unknown(error);
    }
}

AsyncStream<FileSystemEvent> CloudDriveProvider::watch(const QString& path)
{
    if (const auto folder = syncFolder()) {
        try {
            return folder->local->watch(folder->paths.inward(path));
        } catch (const TessalError&) {
            // A path outside the folder has nothing to watch.
        }
    }
    auto [stream, continuation] = AsyncStream<FileSystemEvent>::make();
    // Finished before it is handed out, so a reader does not wait for events that cannot come.
    continuation.finish();
    return stream;
}

void CloudDriveProvider::unwatch(const QString& path)
{
    std::shared_ptr<LocalProvider> local;
    std::optional<QString> base;
    {
        QMutexLocker lock(&m_mutex);
        local = m_local;
        base = m_syncFolderPath;
    }
    // After disconnect() there is no local provider, and its watchers ended with it, so there is
    // nothing left to undo.
    if (!local || !base)
        return;
    try {
        local->unwatch(SyncFolderPaths(*base).inward(path));
    } catch (const TessalError&) {
        // Never watched: a path outside the folder.
    }
}

ShareLink CloudDriveProvider::createShareLink(const QString& path, ShareAccessLevel accessLevel)
{
    // Tests the mode and not syncFolder(), so a sync-folder provider that is not connected still
    // gives this reason and not "Not connected".
    if (m_useCloudStorage)
        throw TessalError::connectionFailed(
            QStringLiteral("Share links require API access. Please connect with %1.").arg(m_vendor.apiName));
    return m_interface->createShareLink(path, accessLevel);
}

void CloudDriveProvider::revokeShareLink(const QString& path)
{
    if (m_useCloudStorage)
        throw TessalError::connectionFailed(QStringLiteral("Share links require API access"));
    m_interface->revokeShareLink(path);
}

void CloudDriveProvider::downloadToLocal(const QString& path, const QString& localPath,
                                         const FileTransferRequest& request)
{
    // Just the drive side is translated; localPath is already a path on this machine and goes to
    // the local provider as it stands.
    if (const auto folder = syncFolder())
        return folder->local->cp(folder->paths.inward(path), localPath, request.overwrite,
                                 fractionOf(request.progress));
    // The pieces go to a staged file, and commit() is reached only when the stream has ended
    // without throwing, so a broken download is never committed under localPath.
    StagedFileWriter file(localPath);
    const qint64 expected = request.sizeHint.value_or(0);
    m_interface->readStream(path, [&](const QByteArray& piece) {
        file.append(piece);
        // The hint may be too small: 300 bytes written against a hint of 200 would give 1.5, which
        // is capped at 1.0. Without a hint, or with zero, nothing is reported until the end.
        if (request.progress && expected > 0)
            request.progress(std::min(1.0, double(file.bytesWritten()) / double(expected)));
    });
    file.commit(request.overwrite);
    // Covers empty files and missing hints, where the loop reports nothing. The loop may already
    // have reported 1.0 before the commit, so a caller must take the method's return, not that
    // value, as the sign that the file is in place.
    if (request.progress)
        request.progress(1.0);
}

void CloudDriveProvider::uploadFromLocal(const QString& localPath, const QString& path,
                                         const FileTransferRequest& request)
{
    if (const auto folder = syncFolder())
        return folder->local->cp(localPath, folder->paths.inward(path), request.overwrite,
                                 fractionOf(request.progress));
    // The vendor receives the whole request, so honouring overwrite and reporting progress are
    // left to its upload().
    m_interface->upload(localPath, path, request);
}
