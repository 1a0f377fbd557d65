/*
 * Holds a destination folder with flock and, when the lock can first be had exclusively, clears
 * siblings that interrupted replaces left in it. The constructor tries the exclusive lock, asks
 * wasTidied, runs tidy if needed and then settles for a shared lock that lasts as long as the
 * descriptor. The record of tidied folders is shared by the whole process and guarded by a mutex.
 * tidy keeps and logs items that may be the only copy and removes the other recognised siblings.
 */
#include "TessalCore/local/ReplaceLeftovers.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalCopyEnvironment.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/LocalSiblings.h"
#include "TessalCore/local/TreeRemover.h"
#include "TessalCore/platform/PlatformError.h"
#include "TessalCore/runtime/DiagnosticLog.h"

#include <QStringList>

#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <tuple>

namespace {

// A folder by device, inode and birth: a folder removed and made anew may
// get the old inode back, but not its birth time.
using FolderKey = std::tuple<quint32, quint32, quint64, qint64, quint32>;

std::optional<FolderKey> keyOf(int folderFd)
{
    struct statx status;
    // AT_EMPTY_PATH makes statx describe the open folder itself. The call can succeed on a file
    // system that has no birth time, so the mask must be checked too.
    if (::statx(folderFd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &status) != 0
        || !(status.stx_mask & STATX_BTIME))
        return std::nullopt;
    return FolderKey{status.stx_dev_major, status.stx_dev_minor, status.stx_ino, status.stx_btime.tv_sec,
                     status.stx_btime.tv_nsec};
}

// Whether this process has tidied the folder before; marks it tidied.
// Without a birth time a folder is tidied every time.
bool wasTidied(int folderFd)
{
    static std::mutex mutex;
    static std::set<FolderKey> tidied;
    const std::optional<FolderKey> key = keyOf(folderFd);
    if (!key)
        return false;
    std::lock_guard lock(mutex);
    // insert reports false when the key was already there, so the test and the marking are one
    // step under the lock.
    return !tidied.insert(*key).second;
}

QStringList namesIn(int folderFd)
{
    // Names are gathered before anything is removed, so the folder does not change under the
    // listing.
    QStringList names;
    // closedir closes the descriptor it was given, so it gets a duplicate. The flock belongs to
    // the open file description both share and stays while m_folder is open.
    DIR* listing = ::fdopendir(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    if (!listing)
        return names;
    // The duplicate shares the offset: start from the top whatever came before.
    ::rewinddir(listing);
    while (const dirent* entry = ::readdir(listing)) {
        // A cheap first filter; LocalSiblings::parse decides in tidy whether the name really is a
        // sibling.
        if (entry->d_name[0] == '.' && entry->d_name[1] == 'q')
            names.append(PathCodec::decode(entry->d_name));
    }
    ::closedir(listing);
    return names;
}

bool holds(int folderFd, const QString& name)
{
    struct stat status;
    // A link counts as an item here even when its target is missing.
    return ::fstatat(folderFd, PathCodec::encode(name).constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

ReplaceLeftovers::ReplaceLeftovers(const QString& folder, const LocalCopyEnvironment& environment,
                                   const QString& category)
    : m_folder(::open(PathCodec::encode(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (!m_folder.isValid())
        return;
    // The lock must come first in this condition: wasTidied also marks the folder, and a folder
    // busy with another holder would otherwise be recorded as tidied without having been.
    if (::flock(m_folder.get(), LOCK_EX | LOCK_NB) == 0 && !wasTidied(m_folder.get()))
        tidy(folder, environment, category);
    // Turning the exclusive hold into a shared one may let another tidier in
    // between; nothing of ours is in the folder yet.
    if (::flock(m_folder.get(), LOCK_SH) != 0)
        m_folder.reset();
}

FileDescriptor ReplaceLeftovers::holdWithoutTidying(const QString& folder)
{
    FileDescriptor held(::open(PathCodec::encode(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Without LOCK_NB this waits until a tidier with the exclusive lock is done.
    if (held.isValid() && ::flock(held.get(), LOCK_SH) != 0)
        held.reset();
    return held;
}

void ReplaceLeftovers::tidy(const QString& folder, const LocalCopyEnvironment& environment,
                            const QString& category) const
{
    const auto log = [&](const QString& message) {
        if (environment.log)
            environment.log->log(category, message);
    };
    for (const QString& name : namesIn(m_folder.get())) {
        const std::optional<LocalSiblings::Parsed> sibling = LocalSiblings::parse(name);
        if (!sibling)
            continue;
        const QString path = LocalPath::child(folder, name);
        const QString destination = LocalPath::child(folder, sibling->name);
        if (sibling->tag == LocalSiblings::movingTag) {
            log(QStringLiteral("replace: kept %1: an interrupted move left it; it holds either the moved "
                               "item or the one it replaced at %2")
                    .arg(path, destination));
            continue;
        }
        // With the destination name empty, this sibling may be all that is left of the item, so
        // this check has to precede the removal.
        if (sibling->tag == LocalSiblings::oldTag && !holds(m_folder.get(), sibling->name)) {
            log(QStringLiteral("replace: kept %1: an interrupted replace left it and %2 is missing")
                    .arg(path, destination));
            continue;
        }
        try {
            TreeRemover::remove(path);
            log(QStringLiteral("replace: removed %1, left by an interrupted replace of %2")
                    .arg(path, destination));
        } catch (const PlatformException& failure) {
            // One item that cannot be removed does not stop the rest from being tidied.
            log(QStringLiteral("replace: could not remove %1: %2")
                    .arg(path, failure.error().localizedDescription()));
        }
    }
}
