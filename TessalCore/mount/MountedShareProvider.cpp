/*
 * Passes file operations on a network share to a LocalProvider that works in the folder where the
 * share is mounted. connect() has the manager mount the share and stores mount point and local
 * provider together in m_mounted; operations copy that pair under m_mutex, translate the caller's
 * path and then work without the lock. Reads go through mounted(), changes through
 * mountedForChange(), which also applies refusesChanges(). disconnect() takes the pair away first,
 * then stops the local provider and unmounts.
 */
#include "TessalCore/mount/MountedShareProvider.h"

#include "TessalCore/mount/DetailedFailure.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/mount/MountManagerProtocol.h"

#include <QStringList>

#include <climits>
#include <cstdlib>

namespace {

TessalError notConnected()
{
    return TessalError::connectionFailed(QStringLiteral("Not connected"));
}

// The folder's path with its links resolved, or as given when it cannot be.
QString resolved(const QString& path)
{
    // realpath writes up to PATH_MAX bytes into a buffer supplied by the caller.
    char buffer[PATH_MAX];
    if (::realpath(PathCodec::encode(path).constData(), buffer) == nullptr)
        return path;
    return PathCodec::decode(QByteArray(buffer));
}

bool isAtOrBelow(const QString& path, const QString& mountPoint)
{
    // The added slash keeps siblings apart: with mount point "/mnt/a", "/mnt/a/x" matches and
    // "/mnt/ab" does not.
    return path == mountPoint || path.startsWith(mountPoint + QLatin1Char('/'));
}

// Whether the ".." in relative would climb above where it starts.
bool climbsAbove(const QString& relative)
{
    int depth = 0;
    for (const QString& component : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (component == QLatin1String(".."))
            --depth;
        else if (component != QLatin1String("."))
            ++depth;
        // Checked after every component, not just at the end: "a/../../b" runs 1, 0, -1 and is
        // refused though it would finish at 0, while "a/../b" stays at 0 or above. This counts
        // text and resolves no links.
        if (depth < 0)
            return true;
    }
    return false;
}

// The local path of a provider path: local paths below the mount point stay
// as they are, "/" and "" are the mount point, the rest lies below it.
QString translate(const QString& mountPoint, const QString& path)
{
    QString local;
    // Tested first, or a path already local would get the mount point put in front twice. With
    // "/mnt/s", "/mnt/s/a" stays, "/docs/a" becomes "/mnt/s/docs/a" and "docs/" becomes
    // "/mnt/s/docs".
    if (isAtOrBelow(path, mountPoint))
        local = path;
    else if (path.isEmpty() || path == QLatin1String("/"))
        local = mountPoint;
    else if (path.startsWith(QLatin1Char('/')))
        local = mountPoint + path;
    else
        local = mountPoint + QLatin1Char('/') + (path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path);
    // The count starts below the mount point: "/mnt/s/../x" leaves "/../x", which drops to -1 and
    // is refused. The error names the path as the caller gave it.
    if (climbsAbove(local.mid(mountPoint.size())))
        throw TessalError::invalidPath(path);
    return local;
}

// The message's first line stays the line a window shows; what the tool
// said follows it for the window's details.
QString messageOf(const std::exception& error)
{
    const auto* tessal = dynamic_cast<const TessalError*>(&error);
    const QString message = tessal ? tessal->errorDescription() : QString::fromUtf8(error.what());
    // DetailedFailure does not derive from std::exception, so this cast goes sideways and finds it
    // when the thrown object inherits from both.
    const auto* detailed = dynamic_cast<const DetailedFailure*>(&error);
    const QString details = detailed ? detailed->failureDetails().trimmed() : QString();
    // Details equal to the message are dropped, so the same text is not shown twice.
    if (details.isEmpty() || details == message)
        return message;
    return message + QStringLiteral("\n\n") + details;
}

}  // namespace

MountedShareProvider::MountedShareProvider(QString providerID, QString displayName)
    : ProviderBase(std::move(providerID), std::move(displayName), QStringLiteral("/"))
{
}

MountedShareProvider::~MountedShareProvider() = default;

std::optional<QString> MountedShareProvider::mountPoint() const
{
    const std::optional<Mounted> now = snapshot();
    return now ? std::optional<QString>(now->mountPoint) : std::nullopt;
}

std::optional<QString> MountedShareProvider::resolvedLocalPath(const QString& path) const
{
    // GVfs mounts a read-only connection writable: a local path would let
    // every local road (copies, renames, an opened file's editor) write past
    // the refusal, so such a share is reached through this provider alone.
    if (refusesChanges())
        return std::nullopt;
    // No mount, or a path that climbs out of it, gives nothing here instead of an exception.
    const std::optional<QString> point = mountPoint();
    if (!point)
        return std::nullopt;
    try {
        return translate(*point, path);
    } catch (const TessalError&) {
        return std::nullopt;
    }
}

ProviderCapabilities MountedShareProvider::capabilities() const
{
    if (refusesChanges())
        return ProviderCapabilities::readOnly();
    ProviderCapabilities capabilities = ProviderCapabilities::full();
    // The share's server decides modes; GVfs passes none through.
    capabilities.remove(ProviderCapabilities::permissions());
    return capabilities;
}

// Mounts the share and makes it available to the other methods; a call while connected does
// nothing. Mounting blocks, so m_mutex is taken just to store the result.
void MountedShareProvider::connect()
{
    if (isConnected())
        return;
    // The local reference keeps this manager alive through the mount even if another is installed
    // meanwhile.
    const std::shared_ptr<MountManagerProtocol> manager = mountManager();
    QString path;
    try {
        path = mount(*manager);
    } catch (const std::exception& error) {
        throw TessalError::connectionFailed(messageOf(error));
    }
    Mounted mounted{resolved(path), nullptr};
    mounted.local = std::make_shared<LocalProvider>(mounted.mountPoint);
    // Connected before it is stored, so other threads do not get a local provider that is still
    // starting; if this throws, m_mounted is left untouched.
    mounted.local->connect();
    {
        QMutexLocker lock(&m_mutex);
        m_mounted = mounted;
    }
    // Set after m_mounted, so that the connected state is not announced before there is a mount to
    // use.
    setConnected(true);
}

void MountedShareProvider::disconnect()
{
    std::optional<Mounted> mounted;
    {
        QMutexLocker lock(&m_mutex);
        // Taking the value out under the lock means that of two threads disconnecting at once, one
        // gets the mount and the other finds nothing, so it is unmounted once.
        mounted = std::exchange(m_mounted, std::nullopt);
    }
    setConnected(false);
    if (!mounted)
        return;
    // Watchers first: a watched folder keeps the mount busy.
    mounted->local->disconnect();
    try {
        // The manager is asked for anew, so it may be a different one from the manager that did
        // the mounting.
        mountManager()->unmount(mounted->mountPoint);
    } catch (const std::exception&) {
        // The share stays mounted; the provider is disconnected all the same.
    }
}

// Returns a copy: its shared pointer keeps the local provider alive for an operation under way
// while disconnect() clears m_mounted.
std::optional<MountedShareProvider::Mounted> MountedShareProvider::snapshot() const
{
    QMutexLocker lock(&m_mutex);
    return m_mounted;
}

MountedShareProvider::Mounted MountedShareProvider::mounted() const
{
    std::optional<Mounted> now = snapshot();
    if (!now)
        throw notConnected();
    return *now;
}

// The connection is checked before the refusal, so an unconnected read-only share reports that it
// is not connected. The path is used just to name the item in the error.
MountedShareProvider::Mounted MountedShareProvider::mountedForChange(const QString& path) const
{
    Mounted now = mounted();
    if (refusesChanges())
        throw TessalError::permissionDenied(path);
    return now;
}

AsyncStream<FileItem> MountedShareProvider::ls(const QString& path, bool includeHidden)
{
    try {
        const Mounted now = mounted();
        return now.local->ls(translate(now.mountPoint, path), includeHidden);
    } catch (const TessalError& error) {
        // Failures to connect or translate arrive through the stream, so callers handle them in
        // the same place as listing errors.
        return AsyncStream<FileItem>::failed(error);
    }
}

void MountedShareProvider::mkdir(const QString& path, bool recursive)
{
    const Mounted now = mountedForChange(path);
    now.local->mkdir(translate(now.mountPoint, path), recursive);
}

void MountedShareProvider::cp(const QString& source, const QString& destination, bool overwrite,
                              const ProgressCallback& progress)
{
    // A refusal names the destination, the side that would be written.
    const Mounted now = mountedForChange(destination);
    // Both ends are taken as paths on this share: with mount point "/mnt/s", a source "/home/a"
    // means "/mnt/s/home/a", not the local file.
    now.local->cp(translate(now.mountPoint, source), translate(now.mountPoint, destination), overwrite,
                  progress);
}

void MountedShareProvider::mv(const QString& source, const QString& destination, bool overwrite,
                              const ProgressCallback& progress)
{
    // A move also changes the source, but one check covers both, as they lie on the same share.
    const Mounted now = mountedForChange(destination);
    now.local->mv(translate(now.mountPoint, source), translate(now.mountPoint, destination), overwrite,
                  progress);
}

void MountedShareProvider::rm(const QString& path, bool recursive)
{
    const Mounted now = mountedForChange(path);
    now.local->rm(translate(now.mountPoint, path), recursive);
}

void MountedShareProvider::removeEmptyDirectory(const QString& path)
{
    const Mounted now = mountedForChange(path);
    now.local->removeEmptyDirectory(translate(now.mountPoint, path));
}

QByteArray MountedShareProvider::read(const QString& path)
{
    // Reading uses mounted(), so it still works on a share that refuses changes.
    const Mounted now = mounted();
    return now.local->read(translate(now.mountPoint, path));
}

void MountedShareProvider::readStream(const QString& path, const ByteStream::Sink& sink)
{
    const Mounted now = mounted();
    now.local->readStream(translate(now.mountPoint, path), sink);
}

void MountedShareProvider::write(const QString& path, const QByteArray& data, bool overwrite)
{
    // The refusal comes before the local provider is called, so nothing has been written when it
    // is thrown.
    const Mounted now = mountedForChange(path);
    now.local->write(translate(now.mountPoint, path), data, overwrite);
}

void MountedShareProvider::writeStream(const QString& path, const ByteStream::Source& source, bool overwrite)
{
    const Mounted now = mountedForChange(path);
    now.local->writeStream(translate(now.mountPoint, path), source, overwrite);
}

FileItem MountedShareProvider::stat(const QString& path)
{
    const Mounted now = mounted();
    return now.local->stat(translate(now.mountPoint, path));
}

bool MountedShareProvider::exists(const QString& path)
{
    try {
        const Mounted now = mounted();
        return now.local->exists(translate(now.mountPoint, path));
    } catch (const TessalError&) {
        // False covers both an absent item and a question that could not be asked; existence()
        // keeps the two apart.
        return false;
    }
}

Existence MountedShareProvider::existence(const QString& path)
{
    try {
        const Mounted now = mounted();
        return now.local->existence(translate(now.mountPoint, path));
    } catch (const TessalError& error) {
        // The error travels in the answer, so a lost connection is not mistaken for a missing
        // file.
        return Existence::unknown(error);
    }
}

AsyncStream<FileItem> MountedShareProvider::search(const QString& query, const QString& in,
                                                   const SearchOptions& options)
{
    try {
        const Mounted now = mounted();
        // Just the starting folder is translated; the query passes through unchanged.
        return now.local->search(query, translate(now.mountPoint, in), options);
    } catch (const TessalError& error) {
        return AsyncStream<FileItem>::failed(error);
    }
}

AsyncStream<FileSystemEvent> MountedShareProvider::watch(const QString& path)
{
    if (const std::optional<Mounted> now = snapshot()) {
        try {
            return now->local->watch(translate(now->mountPoint, path));
        } catch (const TessalError&) {
            // A path outside the mount has nothing to watch.
        }
    }
    // Without a mount or a valid path the caller gets a stream that has already finished, so a
    // loop over it ends at once instead of waiting.
    auto [events, continuation] = AsyncStream<FileSystemEvent>::make();
    continuation.finish();
    return events;
}

void MountedShareProvider::unwatch(const QString& path)
{
    // After disconnect() there is nothing to undo here, since the local provider was disconnected
    // with its watches.
    const std::optional<Mounted> now = snapshot();
    if (!now)
        return;
    try {
        // The path goes through the same translation as in watch(), so the same text leads to the
        // same local folder while the mount stays.
        now->local->unwatch(translate(now->mountPoint, path));
    } catch (const TessalError&) {
        // A path outside the mount was never watched.
    }
}
