#pragma once

#include "Quillmast/model/transfer/BatchSizes.h"

#include <QList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <set>
#include <utility>

class CancellationBox;
class FileItem;
class TessalProvider;

// Measures a batch's selection before it queues for a slot, so the progress
// panel knows its totals. Never fails: whatever cannot be read counts as
// nothing, and a cancelled measurement gives what it had counted. The walks
// run on the I/O pool; the callbacks may be called from any thread. Keep
// the object alive until its task ends.
class TotalSizeMeasurement
{
public:
    using IsCancelled = std::function<bool()>;
    // Running totals of the whole measurement.
    using OnProgress = std::function<void(const SizeTotals&)>;

    // A listing walk reports once per this many files of one folder level.
    static constexpr qint64 listingProgressEveryFiles = 64;

    TotalSizeMeasurement(std::shared_ptr<TessalProvider> provider, IsCancelled isCancelled,
                         OnProgress onProgress);

    // Sizes all folders in one pass where the provider can (its token goes
    // into box, when given, so Cancel reaches it), else one by one.
    QCoro::Task<BatchSizes> measure(QList<FileItem> items, std::shared_ptr<CancellationBox> box = {});
    QCoro::Task<SizeTotals> measureFolder(QString path);

private:
    bool cancelled() const;
    std::optional<BatchSizes> measureInOnePass(const QList<FileItem>& items, CancellationBox* box) const;
    // Blocking; runs on a worker.
    SizeTotals folderSize(const QString& path, const SizeTotals& before) const;
    // Folders already entered, by (device, inode), where the provider's
    // paths lie on this machine.
    using Visited = std::set<std::pair<quint64, quint64>>;
    SizeTotals listingWalk(const QString& path, const SizeTotals& before, Visited& visited) const;
    bool enterOnce(const QString& path, Visited& visited) const;

    std::shared_ptr<TessalProvider> m_provider;
    IsCancelled m_isCancelled;
    OnProgress m_onProgress;
};
