/*
 * Answers each question with a fresh stat or lstat on the encoded path and keeps no state, so two
 * answers in a row may disagree when the item changes in between. The choice between statOf, which
 * follows links, and lstatOf, which does not, decides what an answer means.
 */
#include "TessalCore/local/LocalFileInfo.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalPath.h"

#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every failure gives nothing, not just a missing item: a path below a folder that may not be
// searched looks absent too.
std::optional<struct stat> statOf(const QString& path)
{
    struct stat status;
    if (::stat(PathCodec::encode(path).constData(), &status) != 0)
        return std::nullopt;
    return status;
}

std::optional<struct stat> lstatOf(const QString& path)
{
    struct stat status;
    if (::lstat(PathCodec::encode(path).constData(), &status) != 0)
        return std::nullopt;
    return status;
}

std::optional<LocalFileInfo::Status> described(const std::optional<struct stat>& status)
{
    if (!status)
        return std::nullopt;
    LocalFileInfo::Status result;
    result.isFolder = S_ISDIR(status->st_mode);
    result.isRegularFile = S_ISREG(status->st_mode);
    // Can be true only for a status from lstat, since stat reports the link's target.
    result.isSymLink = S_ISLNK(status->st_mode);
    result.isSocket = S_ISSOCK(status->st_mode);
    result.size = qint64(status->st_size);
    // Widened before multiplying so the product is computed in 64 bits; 3 s and 250 ns give
    // 3000000250.
    result.modifiedNs = qint64(status->st_mtim.tv_sec) * 1'000'000'000 + status->st_mtim.tv_nsec;
    result.device = status->st_dev;
    result.inode = status->st_ino;
    // The mask drops the file type and keeps the set-ID and sticky bits: 0100644 becomes 0644.
    result.permissions = status->st_mode & 07777;
    result.owner = status->st_uid;
    result.group = status->st_gid;
    return result;
}

}  // namespace

std::optional<LocalFileInfo::Status> LocalFileInfo::status(const QString& path)
{
    return described(statOf(path));
}

std::optional<LocalFileInfo::Status> LocalFileInfo::itemStatus(const QString& path)
{
    return described(lstatOf(path));
}

bool LocalFileInfo::itemExists(const QString& path)
{
    return !path.isEmpty() && lstatOf(path).has_value();
}

bool LocalFileInfo::exists(const QString& path)
{
    return !path.isEmpty() && statOf(path).has_value();
}

bool LocalFileInfo::isFolder(const QString& path)
{
    const std::optional<struct stat> status = statOf(path);
    return status && S_ISDIR(status->st_mode);
}

bool LocalFileInfo::isExecutableFile(const QString& path)
{
    const std::optional<struct stat> status = statOf(path);
    // The type test is needed because on a folder the execute bit means search. access checks the
    // real user ID, not the effective one.
    return status && S_ISREG(status->st_mode) && ::access(PathCodec::encode(path).constData(), X_OK) == 0;
}

bool LocalFileInfo::isSymLink(const QString& path)
{
    const std::optional<struct stat> status = lstatOf(path);
    return status && S_ISLNK(status->st_mode);
}

std::optional<QString> LocalFileInfo::symLinkTarget(const QString& path)
{
    const QByteArray encoded = PathCodec::encode(path);
    struct stat status;
    if (::lstat(encoded.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
        return std::nullopt;
    // The size lstat reports may be 0 (procfs) or stale: grow until it fits.
    QByteArray target(qMax<qsizetype>(status.st_size, 255) + 1, Qt::Uninitialized);
    for (;;) {
        const ssize_t length = ::readlink(encoded.constData(), target.data(), size_t(target.size()));
        if (length < 0)
            return std::nullopt;
        // readlink cuts silently, so a full buffer may hold only part of the target. With a
        // reported size of 0 the buffer starts at 256 bytes; a target of 300 fills it, and the
        // second round with 512 fits.
        if (length < target.size()) {
            target.truncate(length);
            break;
        }
        target.resize(target.size() * 2);
    }
    const QString text = PathCodec::decode(target);
    if (text.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(text);
    // A link /a/b/link with the text ../c gives /a/c. The cleaning works on the text alone, and
    // the result need not exist.
    return QDir::cleanPath(LocalPath::child(LocalPath::parent(path), text));
}
