/*
 * Moves the items and settings into a SortJob, then looks up the texts or names its sort key
 * needs, stored by path for kinds and tags and by numeric id for owners and groups.
 */
#include "Quillmast/model/pane/SortJobBuilder.h"

#include "Quillmast/model/columns/AccountNames.h"
#include "Quillmast/model/pane/KindDescriptions.h"

namespace {

void fillTable(SortJob& job)
{
    // Iterating a const view keeps the Qt list from detaching, which would copy shared items.
    for (const FileItem& item : std::as_const(job.items)) {
        switch (job.sortKey) {
        case SortKey::kind: job.kinds.insert(item.path(), kindDescription(item)); break;
        case SortKey::owner:
            if (!job.ownerNames.contains(item.ownerUID()))
                job.ownerNames.insert(item.ownerUID(), AccountNames::userName(item.ownerUID()));
            break;
        case SortKey::group:
            if (!job.groupNames.contains(item.ownerGID()))
                job.groupNames.insert(item.ownerGID(), AccountNames::groupName(item.ownerGID()));
            break;
        case SortKey::tags:
            // The separator keeps tag boundaries: "ab", "c" and "a", "bc" give different keys.
            job.tagKeys.insert(item.path(), item.tags().value_or(QStringList()).join(QChar(0x0001)));
            break;
        // The remaining keys need no table, so the first item ends the loop.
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
    // Must follow the assignments above, as it reads the job's items and key.
    fillTable(job);
    return job;
}
