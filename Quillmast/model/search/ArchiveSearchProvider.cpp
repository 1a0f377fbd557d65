/*
 * Finds archives below a local folder and searches inside one archive at a time, delivering hits
 * through an asynchronous stream. Both kinds of search go through runPass(), which returns the
 * stream at once while a pool thread creates the provider, connects it, runs the chosen
 * ArchiveSearchPass method and disconnects. The provider is created on that thread from copied
 * arguments, so the caller's objects need not outlive the call. Which reader handles an archive is
 * decided by its file name alone.
 */
#include "Quillmast/model/search/ArchiveSearchProvider.h"

#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/archives/ArchiveBrowseRule.h"
#include "Quillmast/model/search/ArchiveSearchPass.h"
#include "Quillmast/model/search/SearchLog.h"
#include "TessalCore/archive/ArchiveProvider.h"
#include "TessalCore/archive/RARProvider.h"
#include "TessalCore/archive/TarArchiveProvider.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/DirectoryReader.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/runtime/IoPool.h"

#include <QFileInfo>

#include <fcntl.h>

namespace {

QString extensionOf(const QString& path)
{
    // Only the part after the last dot counts, in lower case: "Backup.ZIP" gives "zip" and
    // "a.tar.gz" gives "gz".
    return QFileInfo(LocalPath::lastComponent(path)).suffix().toLower();
}

void collectArchives(int folderFd, const QString& folderPath, bool recursive, QStringList& archives)
{
    std::vector<QByteArray> names;
    try {
        // Names are kept as raw bytes because openat() needs them exactly as the disk has them.
        // The decoded form serves only to build the path that is reported.
        names = DirectoryReader::names(folderFd, folderPath, true);
    } catch (...) {
        qCDebug(lcSearch) << "passed over:" << folderPath << UserFacingError::ofCurrent().description;
        // A folder that cannot be read holds no archive we can reach.
        return;
    }
    for (const QByteArray& name : names) {
        const QString path = LocalPath::child(folderPath, PathCodec::decode(name));
        if (ArchiveSearchProvider::isArchive(path))
            archives.append(path);
        if (!recursive)
            continue;
        // O_NOFOLLOW: a link to a folder may lead back up the tree.
        const FileDescriptor folder(::openat(folderFd, name.constData(),
                                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        // O_DIRECTORY makes the open fail for anything but a folder, so this test also separates
        // folders from files, and those that may not be opened are left out. Each level keeps its
        // descriptor open while its subfolders are walked, since they are opened relative to it.
        if (folder.isValid())
            collectArchives(folder.get(), path, true, archives);
    }
}

// Runs body on a connected provider on the I/O pool; the stream ends with
// what connecting or body raised, and the provider is disconnected after.
AsyncStream<ArchiveSearchHit> runPass(std::function<std::shared_ptr<ArchiveProvider>()> makeProvider,
                                      std::function<void(ArchiveSearchPass&)> body, QString query,
                                      ExtendedSearchOptions options)
{
    auto [stream, continuation] = AsyncStream<ArchiveSearchHit>::make();
    // The job captures everything by value, as it may start after runPass() and its caller have
    // returned.
    ioPool()->start([=, continuation = continuation] {
        const std::shared_ptr<ArchiveProvider> provider = makeProvider();
        // Without a suitable reader the stream ends normally with no hits, so a consumer cannot
        // tell this from a search that found nothing.
        if (!provider)
            return continuation.finish();
        try {
            provider->connect();
        } catch (...) {
            // The provider never connected, so this path leaves without the disconnect below.
            return continuation.finish(std::current_exception());
        }
        try {
            ArchiveSearchPass pass(*provider, query, options, continuation);
            body(pass);
            continuation.finish();
        } catch (...) {
            // Catching here keeps the exception out of the pool thread and lets control reach
            // disconnect() on failure as well. Hits already sent stay with the consumer, which
            // receives the error after them.
            continuation.finish(std::current_exception());
        }
        provider->disconnect();
    });
    return stream;
}

}  // namespace

ArchiveSearchProvider::ArchiveSearchProvider(ArchiveTools tools)
    : m_tools(std::move(tools))
{
}

bool ArchiveSearchProvider::isArchive(const QString& path)
{
    // This list covers the zip family and rar. Tar names are recognised separately, by
    // TarArchiveProvider in createProvider().
    static const QStringList extensions{QStringLiteral("zip"), QStringLiteral("jar"), QStringLiteral("war"),
                                        QStringLiteral("ear"), QStringLiteral("ipa"), QStringLiteral("apk"),
                                        QStringLiteral("rar")};
    return extensions.contains(extensionOf(path));
}

QStringList ArchiveSearchProvider::findArchives(const QString& folder, bool recursive)
{
    QStringList archives;
    const FileDescriptor root(
        ::open(PathCodec::encode(folder).constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
    // A folder that cannot be opened gives an empty list rather than an error. Unlike the
    // subfolders, the starting folder is opened without O_NOFOLLOW, so a link given as the
    // starting point is followed.
    if (root.isValid())
        collectArchives(root.get(), folder, recursive, archives);
    return archives;
}

std::shared_ptr<ArchiveProvider> ArchiveSearchProvider::createProvider(const QString& archivePath,
                                                                       const ArchiveTools& tools)
{
    using Reader = ArchiveBrowseRule::Reader;
    // Tar is decided on the whole file name, because the last extension of "a.tar.gz" says only
    // "gz".
    if (TarArchiveProvider::canBrowse(LocalPath::lastComponent(archivePath)))
        return ArchiveBrowseRule::makeProvider(Reader::tar, archivePath, std::nullopt, tools);
    const QString extension = extensionOf(archivePath);
    if (extension == QLatin1String("rar")) {
        // Reading rar depends on an external tool. When it is not available the null result makes
        // runPass() end the stream empty.
        if (!RARProvider::isUnarAvailable(tools))
            return nullptr;
        return ArchiveBrowseRule::makeProvider(Reader::rar, archivePath, std::nullopt, tools);
    }
    // Rar has been dealt with above, so what isArchive() still accepts here are the zip-based
    // formats, such as jar and apk, and one reader serves them all.
    if (isArchive(archivePath))
        return ArchiveBrowseRule::makeProvider(Reader::zip, archivePath, std::nullopt, tools);
    return nullptr;
}

AsyncStream<ArchiveSearchHit>
ArchiveSearchProvider::searchFileNames(const QString& query, const QString& archivePath,
                                       const ExtendedSearchOptions& options) const
{
    // The tools are copied into the lambda instead of capturing this, so the search may outlive
    // the ArchiveSearchProvider that started it.
    return runPass([tools = m_tools, archivePath] { return createProvider(archivePath, tools); },
                   [](ArchiveSearchPass& pass) { pass.searchNames(); }, query, options);
}

AsyncStream<ArchiveSearchHit>
ArchiveSearchProvider::searchContents(const QString& query, const QString& archivePath,
                                      const ExtendedSearchOptions& options) const
{
    // Differs from the name search only in the method called on the pass, so connecting, errors
    // and disconnecting behave the same for both.
    return runPass([tools = m_tools, archivePath] { return createProvider(archivePath, tools); },
                   [](ArchiveSearchPass& pass) { pass.searchContents(); }, query, options);
}
