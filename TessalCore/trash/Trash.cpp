/*
 * Moves items into a Trash and back out, keeping the record of an item in step with it. On the way
 * in, creating the record claims the name and the item follows; on the way out the item is moved
 * or deleted first and the record unlinked last, so a failure in between leaves the record in
 * place. topDirOf and isTrashRoot recognise a Trash by its path, and infoPathFor builds on them to
 * lead restore, originalPath and erase from an item to its record.
 */
#include "TessalCore/trash/Trash.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/DurableWrite.h"
#include "TessalCore/local/FolderMaker.h"
#include "TessalCore/local/LocalErrorMapper.h"
#include "TessalCore/local/LocalMover.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/LocalRename.h"
#include "TessalCore/local/TreeRemover.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/PlatformError.h"
#include "TessalCore/trash/MountTable.h"
#include "TessalCore/trash/TrashInfo.h"
#include "TessalCore/trash/TrashLocation.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kInfoSuffix = QStringLiteral(".trashinfo");
// NAME_MAX less the record's suffix, so both names fit.
constexpr qsizetype kMaxTrashNameBytes = 255 - 10;

// lstat looks at a link itself, so a dangling link still counts as an item.
bool itemExists(const QString& path)
{
    struct stat status
    {
    };
    return ::lstat(PathCodec::encode(path).constData(), &status) == 0;
}

// Cuts bytes off the end of the stem so the name fits; a cut inside a UTF-8
// sequence leaves escaped bytes, which the codec keeps exactly.
QString fitted(const QString& stem, const QString& tail)
{
    QByteArray bytes = PathCodec::encode(stem);
    // Counted in encoded bytes: with a tail of ".2.txt" the stem gets 245 - 6 = 239.
    const qsizetype room = kMaxTrashNameBytes - PathCodec::encode(tail).size();
    if (bytes.size() > room)
        bytes.truncate(std::max<qsizetype>(room, 1));
    return PathCodec::decode(bytes) + tail;
}

// "name", then "name.2", "name.3" (before the extension: "a.2.txt").
QString candidateName(const QString& name, int attempt)
{
    if (attempt == 1)
        return fitted(name, QString());
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in front starts a hidden name, not an extension: ".bashrc" becomes ".bashrc.2", and
    // "a.tar.gz" becomes "a.tar.2.gz".
    const bool hasExtension = dot > 0;
    const QString stem = hasExtension ? name.left(dot) : name;
    const QString extension = hasExtension ? name.mid(dot) : QString();
    return fitted(stem, QLatin1Char('.') + QString::number(attempt) + extension);
}

// Creates the record exclusively; false when the name is taken.
bool createRecord(const QString& infoPath, const QByteArray& content)
{
    const int fd = ::open(PathCodec::encode(infoPath).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        throw LocalErrorMapper::writeError(errno, infoPath);
    }
    const int failure = writeAllDurably(fd, content);
    ::close(fd);
    // A partly written record is removed, or it would hold the name with no item beside it.
    if (failure != 0) {
        ::unlink(PathCodec::encode(infoPath).constData());
        throw LocalErrorMapper::writeError(failure, infoPath);
    }
    return true;
}

// The top folder whose paths a Trash's relative records are relative to;
// empty for the home Trash, whose records are absolute.
QString topDirOf(const QString& root)
{
    // "/media/usb/.Trash-1000" and "/media/usb/.Trash/1000" both give "/media/usb"; a folder named
    // neither way gives an empty string.
    const QString parent = LocalPath::parent(root);
    const QString name = LocalPath::lastComponent(root);
    if (name.startsWith(QLatin1String(".Trash-")))
        return parent;
    if (LocalPath::lastComponent(parent) == QLatin1String(".Trash"))
        return LocalPath::parent(parent);
    return QString();
}

}  // namespace

TrashedItem Trash::moveToTrash(const QString& path, const std::optional<QString>& recordedAs)
{
    const QString original = recordedAs.value_or(path);
    const TrashLocation location = TrashLocation::forItem(path, MountTable::current());
    const QByteArray record = TrashInfo::format(location.recordedPath(original), QDateTime::currentDateTime());
    const QString name = LocalPath::lastComponent(original);
    // Runs until a name is free or an error throws. If "a.txt" has a record already, the second
    // round tries "a.2.txt" for record and item alike.
    for (int attempt = 1;; ++attempt) {
        const QString candidate = candidateName(name, attempt);
        const QString infoPath = LocalPath::child(location.infoDir(), candidate + kInfoSuffix);
        const QString trashPath = LocalPath::child(location.filesDir(), candidate);
        // The files folder is tested first, so an item lying there without a record costs a round
        // but leaves no new record behind.
        if (itemExists(trashPath) || !createRecord(infoPath, record))
            continue;
        // On failure the record is unlinked before the cause is looked at, so that neither another
        // round nor a throw leaves it without an item.
        if (const auto failure = LocalRename::withoutReplacing(path, trashPath)) {
            ::unlink(PathCodec::encode(infoPath).constData());
            if (failure->code == EEXIST)
                continue;  // Taken between the check and the rename.
            if (failure->code == EACCES || failure->code == EPERM || failure->code == EROFS)
                throw TessalError::permissionDenied(path);
            throw TessalError::unknown({failure->domain, failure->code, failure->message, path});
        }
        return {original, trashPath, infoPath};
    }
}

void Trash::restore(const QString& trashPath, const QString& original)
{
    if (!itemExists(trashPath))
        throw TessalError::notFound(trashPath);
    // An early answer before any folder is made; the rename below still refuses an item that
    // appears later.
    if (itemExists(original))
        throw TessalError::alreadyExists(original);
    try {
        FolderMaker::make(LocalPath::parent(original), true);
    } catch (const PlatformException& failure) {
        throw LocalErrorMapper::writeError(int(failure.error().code), failure.error().path);
    }
    if (const auto failure = LocalRename::withoutReplacing(trashPath, original)) {
        if (failure->code != EXDEV)
            throw LocalErrorMapper::writeError(int(failure->code), original);
        // Put back to another volume than the Trash's: only then is it a copy.
        LocalMover().mv(trashPath, original, false, {});
    }
    // infoPathFor needs the path and the record but not the item, so it still finds the record
    // after the item has left.
    if (const auto info = infoPathFor(trashPath))
        ::unlink(PathCodec::encode(*info).constData());
}

std::optional<QString> Trash::originalPath(const QString& trashPath)
{
    const auto infoPath = infoPathFor(trashPath);
    if (!infoPath)
        return std::nullopt;
    QFile file;
    // The record's name is our own text, valid UTF-8 up to escaped bytes of
    // the item's name; QFile would re-encode those, so it is opened by fd.
    const int fd = ::open(PathCodec::encode(*infoPath).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return std::nullopt;
    // Two parents up from the record is the Trash root: for
    // "/media/usb/.Trash-1000/info/a.txt.trashinfo" topDirOf gives "/media/usb", below which a
    // relative Path is placed.
    const auto info
        = TrashInfo::parse(file.read(64 * 1024), topDirOf(LocalPath::parent(LocalPath::parent(*infoPath))));
    if (!info)
        return std::nullopt;
    return info->originalPath;
}

void Trash::erase(const QString& trashPath)
{
    TreeRemover::remove(trashPath);
    if (const auto info = infoPathFor(trashPath))
        ::unlink(PathCodec::encode(*info).constData());
}

bool Trash::volumeSupportsTrash(const QString& path)
{
    return TrashLocation::isAvailable(path, MountTable::current());
}

bool Trash::isTrashRoot(const QString& folder)
{
    return folder == AppPaths::trashDir() || !topDirOf(folder).isEmpty();
}

std::optional<QString> Trash::infoPathFor(const QString& trashPath)
{
    const QString files = LocalPath::parent(trashPath);
    // Just the direct children of "files" have a record: "files/a.2.txt" maps to
    // "info/a.2.txt.trashinfo", while "files/dir/b" gives nothing.
    if (LocalPath::lastComponent(files) != QLatin1String("files"))
        return std::nullopt;
    const QString root = LocalPath::parent(files);
    if (!isTrashRoot(root))
        return std::nullopt;
    const QString info = LocalPath::child(LocalPath::child(root, QStringLiteral("info")),
                                          LocalPath::lastComponent(trashPath) + kInfoSuffix);
    if (!itemExists(info))
        return std::nullopt;
    return info;
}
