#include "Quillmast/model/diskusage/DiskUsageScan.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/PseudoFileSystem.h"

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr quint64 kProgressStep = 1000;

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

quint64 allocated(const struct stat& status)
{
    return quint64(std::max<blkcnt_t>(0, status.st_blocks)) * 512;
}

// Owns a directory stream made from a descriptor.
struct DirStream
{
    DIR* dir;
    ~DirStream()
    {
        if (dir)
            ::closedir(dir);
    }
};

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
    m_device = own.st_dev;
    const int listingFd = ::dup(folder.get());
    DirStream listing{listingFd >= 0 ? ::fdopendir(listingFd) : nullptr};
    if (!listing.dir) {
        if (listingFd >= 0)
            ::close(listingFd);
        return std::nullopt;
    }
    Result result;
    const QString prefix = m_folder.endsWith(u'/') ? m_folder : m_folder + u'/';
    while (const dirent* entry = ::readdir(listing.dir)) {
        if (m_cancelled)
            return std::nullopt;
        if (isDotOrDotDot(entry->d_name))
            continue;
        // The existence test follows a link: a link whose target is missing
        // is left out, a link to a folder counts as that folder.
        struct stat target;
        if (::fstatat(folder.get(), entry->d_name, &target, 0) != 0)
            continue;
        DiskUsageItem item;
        item.name = PathCodec::decode(QByteArray(entry->d_name));
        item.path = prefix + item.name;
        item.isDirectory = S_ISDIR(target.st_mode);
        if (item.isDirectory) {
            const bool elsewhere = m_oneFileSystem && target.st_dev != m_device;
            item.size = elsewhere ? 0 : folderSize(folder.get(), entry->d_name, true);
        } else {
            struct stat own;
            item.size = ::fstatat(folder.get(), entry->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 ? allocated(own) : 0;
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
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    FileDescriptor folder(::openat(parentFd, name, flags));
    if (!folder.isValid() || isPseudoFileSystem(folder.get()))
        return 0;
    return walk(folder.release());
}

// Takes the descriptor over.
quint64 DiskUsageScan::walk(int folderFd)
{
    DirStream stream{::fdopendir(folderFd)};
    if (!stream.dir) {
        ::close(folderFd);
        return 0;
    }
    quint64 sum = 0;
    while (const dirent* entry = ::readdir(stream.dir)) {
        if (m_cancelled)
            return 0;
        if (isDotOrDotDot(entry->d_name))
            continue;
        struct stat status;
        const bool known = ::fstatat(folderFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0;
        counted();
        if (!known)
            continue;
        if (!S_ISDIR(status.st_mode)) {
            sum += allocated(status);
            continue;
        }
        if (m_oneFileSystem && status.st_dev != m_device)
            continue;
        const quint64 inner = folderSize(folderFd, entry->d_name, false);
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
