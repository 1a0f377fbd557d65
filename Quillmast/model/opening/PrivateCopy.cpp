/*
 * Streams a provider's file into a new folder of its own on the local disk, hashing and counting
 * the bytes as they pass. Each copy lies two levels below the root: a folder per purpose, which is
 * reused, and inside it one with a random name, which must not exist yet. Any exception during the
 * copy closes the file, removes the new folder and travels on to the caller. Removal walks the
 * tree and ignores failures.
 */
#include "Quillmast/model/opening/PrivateCopy.h"

#include "Quillmast/model/opening/ContentDigest.h"
#include "Quillmast/model/opening/StaleCopyFolders.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/RemoteNames.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/transfer/TransferCancellationToken.h"

#include <QUuid>

#include <cerrno>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void failLocally(int failure, const QString& path)
{
    // The error number comes in as an argument, so a later call cannot change errno before it is
    // reported.
    throw TessalError::unknown(PlatformError::fromErrno(failure, path));
}

// The command's folder below the private root: made private, and refused
// when something else (a link, a file) stands in its place.
void ensurePrivateFolder(const QString& path)
{
    const QByteArray bytes = PathCodec::encode(path);
    // EEXIST is expected from the second copy on; the checks below decide whether what exists may
    // be used.
    if (mkdir(bytes.constData(), 0700) != 0 && errno != EEXIST)
        failLocally(errno, path);
    struct stat info;
    if (lstat(bytes.constData(), &info) != 0)
        failLocally(errno, path);
    // lstat does not follow links, so a link to a folder fails the first test. A folder owned by
    // another user fails the second.
    if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid())
        throw TessalError::invalidPath(path);
}

void writeAll(int fd, const QByteArray& piece, const QString& path)
{
    // write may take less than it was given: if 4 of 10 bytes went out, the next round starts at
    // offset 4 with 6 left. An interrupted call is simply repeated.
    qsizetype done = 0;
    while (done < piece.size()) {
        const ssize_t wrote = write(fd, piece.constData() + done, std::size_t(piece.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            failLocally(errno, path);
        done += wrote;
    }
}

// A fresh private folder with a unique name in base.
QString makeFreshFolder(const QString& base)
{
    const QString folder
        = base + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (mkdir(PathCodec::encode(folder).constData(), 0700) != 0)
        failLocally(errno, folder);
    return folder;
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    // The result is ignored and 0 returned, because any other value would stop nftw at the first
    // entry it cannot remove.
    remove(path);
    return 0;
}

}  // namespace

QString PrivateCopy::purposeFolder(CopyPurpose purpose)
{
    switch (purpose) {
    case CopyPurpose::open: return QStringLiteral("Quillmast-Open");
    case CopyPurpose::view: return QStringLiteral("Quillmast-View");
    case CopyPurpose::quickLook: return QStringLiteral("Quillmast-QuickLook");
    case CopyPurpose::remoteEdit: return QStringLiteral("Quillmast-RemoteEdit");
    }
    return {};
}

PrivateCopy PrivateCopy::make(TessalProvider& provider, const FileItem& item, CopyPurpose purpose,
                              std::optional<qint64> cap, const QString& root)
{
    return makeIn(provider, item, root + QLatin1Char('/') + purposeFolder(purpose), cap);
}

PrivateCopy PrivateCopy::makeIn(TessalProvider& provider, const FileItem& item, const QString& base,
                                std::optional<qint64> cap)
{
    // The name becomes part of a local path, so it is checked before anything is created.
    const QString name = item.name();
    if (!RemoteNames::isSafeComponent(name))
        throw TessalError::invalidPath(name);
    ensurePrivateFolder(base);

    PrivateCopy copy;
    copy.folder = makeFreshFolder(base);
    copy.path = copy.folder + QLatin1Char('/') + name;
    int fd = -1;
    try {
        // O_EXCL and O_NOFOLLOW make the open fail rather than write into an existing file or
        // through a link.
        fd = open(PathCodec::encode(copy.path).constData(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            failLocally(errno, copy.path);
        ContentDigest digest;
        provider.readStream(item.path(), [&](const QByteArray& piece) {
            // A copy nobody wants any more stops at its next piece.
            if (const auto token = TransferCancellationToken::current())
                token->checkpoint();
            // Counted before writing: with a cap of 100 and two pieces of 60 bytes, the second
            // brings the size to 120 and is never written.
            copy.size += piece.size();
            if (cap && copy.size > *cap)
                throw CopyTooLarge();
            digest.add(piece);
            writeAll(fd, piece, copy.path);
        });
        // The descriptor is given up before the result is known, so the handler below does not
        // close it twice when close itself fails.
        if (close(std::exchange(fd, -1)) != 0)
            failLocally(errno, copy.path);
        copy.digest = digest.finish();
    } catch (...) {
        if (fd >= 0)
            close(fd);
        removeFolder(copy.folder);
        throw;
    }
    return copy;
}

QString PrivateCopy::makeFolder(CopyPurpose purpose, const QString& root)
{
    const QString base = root + QLatin1Char('/') + purposeFolder(purpose);
    ensurePrivateFolder(base);
    return makeFreshFolder(base);
}

void PrivateCopy::removeFolder(const QString& folder)
{
    // FTW_DEPTH visits the contents before their folder, which could not be removed while full.
    // FTW_PHYS keeps the walk from following links out of the folder.
    nftw(PathCodec::encode(folder).constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void PrivateCopy::removeStale(const QString& root, const QDateTime& now)
{
    for (const CopyPurpose purpose : {CopyPurpose::open, CopyPurpose::view, CopyPurpose::quickLook})
        StaleCopyFolders::removeIn(root + QLatin1Char('/') + purposeFolder(purpose), {}, now);
}
