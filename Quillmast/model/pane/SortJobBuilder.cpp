#include "Quillmast/model/pane/SortJobBuilder.h"

#include "Quillmast/model/pane/KindDescriptions.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace {

std::vector<char> lookupBuffer(int sizeName)
{
    const long size = ::sysconf(sizeName);
    return std::vector<char>(size > 0 ? size_t(size) : 16384);
}

QString userName(quint32 uid)
{
    std::vector<char> buffer = lookupBuffer(_SC_GETPW_R_SIZE_MAX);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

QString groupName(quint32 gid)
{
    std::vector<char> buffer = lookupBuffer(_SC_GETGR_R_SIZE_MAX);
    group entry{};
    group* found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(gid);
}

void fillTable(SortJob& job)
{
    for (const FileItem& item : std::as_const(job.items)) {
        switch (job.sortKey) {
        case SortKey::kind: job.kinds.insert(item.path(), kindDescription(item)); break;
        case SortKey::owner:
            if (!job.ownerNames.contains(item.ownerUID()))
                job.ownerNames.insert(item.ownerUID(), userName(item.ownerUID()));
            break;
        case SortKey::group:
            if (!job.groupNames.contains(item.ownerGID()))
                job.groupNames.insert(item.ownerGID(), groupName(item.ownerGID()));
            break;
        case SortKey::tags:
            job.tagKeys.insert(item.path(), item.tags().value_or(QStringList()).join(QChar(0x0001)));
            break;
        default: return;
        }
    }
}

}  // namespace

SortJob makeSortJob(QList<FileItem> items, SortKey key, SortOrder order, FolderPlacement placement)
{
    SortJob job;
    job.items = std::move(items);
    job.sortKey = key;
    job.sortOrder = order;
    job.folderPlacement = placement;
    fillTable(job);
    return job;
}
