#pragma once

#include "Quillmast/model/diskusage/DiskUsageItem.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

// What each entry of a folder takes on disk: its allocated blocks
// (st_blocks × 512), for a folder everything below it. Links are not
// followed below the top level, a file with several hard links counts once
// per link, unreadable folders count nothing, and no walk enters a pseudo
// file system. Blocking and cancellable; any thread.
class DiskUsageScan
{
public:
    struct Result
    {
        // Sorted by size, largest first; equal sizes keep the listing order.
        QList<DiskUsageItem> items;
        quint64 totalSize = 0;
    };

    // walked: the number of items walked so far, each time it reaches a
    // multiple of 1000.
    using Progress = std::function<void(quint64 walked)>;

    // oneFileSystem: stay on the folder's own file system, as du -x does.
    DiskUsageScan(QString folder, bool oneFileSystem, const std::atomic_bool& cancelled, Progress progress = {});

    // None when the folder cannot be listed or the scan was cancelled.
    std::optional<Result> run();

private:
    quint64 folderSize(int parentFd, const char* name, bool followLink);
    quint64 walk(int folderFd);
    void counted();

    QString m_folder;
    bool m_oneFileSystem;
    const std::atomic_bool& m_cancelled;
    Progress m_progress;
    dev_t m_device = 0;
    quint64 m_walked = 0;
};
