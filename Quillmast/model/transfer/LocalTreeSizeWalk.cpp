/*
 * Totals sizes with a stack of folder paths in place of recursion: measure pops a path, opens it,
 * adds up the regular files and pushes the subfolders for later. A folder or entry that cannot be
 * read is skipped and does not end the walk, so the totals can fall short of what is on disk. The
 * set of visited folders lasts for one call, and the object holds nothing but its two callbacks.
 */
#include "Quillmast/model/transfer/LocalTreeSizeWalk.h"

#include "TessalCore/core/PathCodec.h"

#include <QByteArray>

#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using FolderIdentity = std::pair<dev_t, ino_t>;

struct DirCloser
{
    void operator()(DIR* dir) const { closedir(dir); }
};

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

LocalTreeSizeWalk::LocalTreeSizeWalk(IsCancelled isCancelled, OnProgress onProgress)
    : m_isCancelled(std::move(isCancelled))
    , m_onProgress(std::move(onProgress))
{
}

SizeTotals LocalTreeSizeWalk::measure(const QString& path) const
{
    SizeTotals total;
    std::set<FolderIdentity> visited;
    // Folders still to read; a list rather than recursion, so a deep tree
    // neither exhausts the stack nor holds a descriptor per level.
    std::vector<QByteArray> pending{PathCodec::encode(path)};
    while (!pending.empty()) {
        // Moved out before the pop, because the pushes below may reallocate the vector and a
        // reference into it would dangle.
        const QByteArray folder = std::move(pending.back());
        pending.pop_back();
        std::unique_ptr<DIR, DirCloser> dir(opendir(folder.constData()));
        if (!dir)
            continue;
        struct stat self;
        // The identity is read from the open descriptor, so it belongs to the folder about to be
        // listed even if the path has since come to name another.
        if (fstat(dirfd(dir.get()), &self) != 0 || !visited.insert({self.st_dev, self.st_ino}).second)
            continue;
        while (const dirent* entry = readdir(dir.get())) {
            // Asked once per entry, so even one huge folder can be abandoned midway; an empty
            // function means the walk cannot be cancelled.
            if (m_isCancelled && m_isCancelled())
                return total;
            if (isDotOrDotDot(entry->d_name))
                continue;
            struct stat info;
            if (fstatat(dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISDIR(info.st_mode)) {
                pending.push_back(folder + '/' + entry->d_name);
            } else if (S_ISREG(info.st_mode)) {
                total += SizeTotals{info.st_size, 1};
                // 600 files give one report, at 512; the final figure comes from the return value
                // alone.
                if (m_onProgress && total.files % progressEveryFiles == 0)
                    m_onProgress(total);
            }
        }
    }
    return total;
}
