/*
 * Measures what each entry of one folder takes on disk. run() opens the folder, notes its device
 * and lists it, then sizes each entry: a file from its own status, a folder by descending through
 * folderSize() and walk(), which call each other level by level. Entries are reached relative to
 * an open folder descriptor, not by a full path. The cancel flag is polled along the way, and a
 * cancelled run() returns nothing instead of partial sums.
 */
#include "Quillmast/model/diskusage/DiskUsageScan.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/DirectoryReader.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/PseudoFileSystem.h"
#include "TessalCore/platform/PlatformError.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr quint64 kProgressStep = 1000;

quint64 allocated(const struct stat& status)
{
    // A negative block count would wrap to a huge unsigned number, so it is raised to 0 first. 8
    // blocks give 4096 bytes.
    return quint64(std::max<blkcnt_t>(0, status.st_blocks)) * 512;
}

// The names of an open folder; none when it cannot be read, which the
// scan counts as an empty folder.
std::optional<std::vector<QByteArray>> namesIn(int folderFd, const QString& folderPath)
{
    try {
        return DirectoryReader::names(folderFd, folderPath, true);
    } catch (const PlatformException&) {
        return std::nullopt;
    }
}

}  // namespace

DiskUsageScan::DiskUsageScan(QString folder, bool oneFileSystem, const std::atomic_bool& cancelled,
                             Progress progress)
    : m_folder(std::move(folder))
    , m_oneFileSystem(oneFileSystem)
    , m_cancelled(cancelled)
    , m_progress(std::move(progress))
{
}

std::optional<DiskUsageScan::Result> DiskUsageScan::run()
{
    FileDescriptor folder(::open(PathCodec::encode(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat own;
    if (!folder.isValid() || ::fstat(folder.get(), &own) != 0)
        return std::nullopt;
    // Has to be set before the loop: run() and walk() both compare against it to tell whether an
    // entry lies on another file system.
    m_device = own.st_dev;
    const std::optional<std::vector<QByteArray>> names = namesIn(folder.get(), m_folder);
    if (!names)
        return std::nullopt;
    Result result;
    const QString prefix = m_folder.endsWith(u'/') ? m_folder : m_folder + u'/';
    for (const QByteArray& name : *names) {
        if (m_cancelled)
            return std::nullopt;
        // The existence test follows a link: a link whose target is missing
        // is left out, a link to a folder counts as that folder.
        struct stat target;
        if (::fstatat(folder.get(), name.constData(), &target, 0) != 0)
            continue;
        struct stat entry;
        // The size comes from this second look, which does not follow links, so a link to a large
        // file counts only the blocks of the link itself.
        const bool entryKnown = ::fstatat(folder.get(), name.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0;
        DiskUsageItem item;
        item.name = PathCodec::decode(name);
        item.path = prefix + item.name;
        item.isDirectory = S_ISDIR(target.st_mode);
        item.isSymlink = entryKnown && S_ISLNK(entry.st_mode);
        if (item.isDirectory) {
            // A top-level folder on another file system keeps its row with size 0, whereas walk()
            // skips such a folder further down.
            const bool elsewhere = m_oneFileSystem && target.st_dev != m_device;
            item.size = elsewhere ? 0 : folderSize(folder.get(), name.constData(), true);
        } else {
            item.size = entryKnown ? allocated(entry) : 0;
        }
        result.totalSize += item.size;
        result.items.append(std::move(item));
    }
    if (m_cancelled)
        return std::nullopt;
    std::stable_sort(result.items.begin(), result.items.end(),
                     [](const DiskUsageItem& a, const DiskUsageItem& b) { return a.size > b.size; });
    return result;
}

quint64 DiskUsageScan::folderSize(int parentFd, const char* name, bool followLink)
{
    if (m_cancelled)
        return 0;
    // With O_NOFOLLOW the open fails, and the folder counts 0, if the name has become a link since
    // walk() looked at it.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    FileDescriptor folder(::openat(parentFd, name, flags));
    if (!folder.isValid() || isPseudoFileSystem(folder.get()))
        return 0;
    return walk(folder.get());
}

quint64 DiskUsageScan::walk(int folderFd)
{
    const std::optional<std::vector<QByteArray>> names = namesIn(folderFd, {});
    if (!names)
        return 0;
    quint64 sum = 0;
    for (const QByteArray& name : *names) {
        if (m_cancelled)
            return 0;
        struct stat status;
        const bool known = ::fstatat(folderFd, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
        // Counted before the status is checked, so an entry that vanished after the listing still
        // moves the progress on.
        counted();
        if (!known)
            continue;
        if (!S_ISDIR(status.st_mode)) {
            sum += allocated(status);
            continue;
        }
        if (m_oneFileSystem && status.st_dev != m_device)
            continue;
        const quint64 inner = folderSize(folderFd, name.constData(), false);
        // A cancelled folderSize() returns 0, just as an empty folder does. The flag tells them
        // apart, and run() tests it once more before it hands out a result.
        if (m_cancelled)
            return 0;
        sum += inner;
    }
    return sum;
}

void DiskUsageScan::counted()
{
    ++m_walked;
    if (m_progress && m_walked % kProgressStep == 0)
        m_progress(m_walked);
}
