#pragma once

#include "Quillmast/model/transfer/SizeTotals.h"

#include <QString>

#include <functional>

// Measures a folder tree on the local disk before a copy or move, counting
// every regular file the copy will write (hard links each time, as each is
// written). Links are never followed and count for nothing; hidden entries
// count; unreadable folders and entries are passed over. Each folder is
// entered once by (device, inode), so a tree that reaches itself through a
// bind mount still ends. Blocks: run it on a worker, never the GUI thread.
class LocalTreeSizeWalk
{
public:
    using IsCancelled = std::function<bool()>;
    // Running totals of the walk; called on the walking thread.
    using OnProgress = std::function<void(const SizeTotals&)>;

    // Progress goes out each time the file count reaches a multiple of this.
    static constexpr qint64 progressEveryFiles = 512;

    LocalTreeSizeWalk(IsCancelled isCancelled, OnProgress onProgress);

    // What was counted below path; partial totals once cancelled, nothing
    // when path cannot be read as a folder.
    SizeTotals measure(const QString& path) const;

private:
    IsCancelled m_isCancelled;
    OnProgress m_onProgress;
};
