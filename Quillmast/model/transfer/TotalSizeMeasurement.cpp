/*
 * Adds up bytes and files for a selection. measure first tries to have the provider size all
 * folders in one pass and, when that gives no result, goes through the items one by one with
 * folderSize, which picks a local disk walk or a recursive walk over provider listings. Totals
 * found so far are handed down as before, so that progress shows the whole measurement and not
 * just the current folder.
 */
#include "Quillmast/model/transfer/TotalSizeMeasurement.h"

#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/transfer/CancellationBox.h"
#include "Quillmast/model/transfer/LocalTreeSizeWalk.h"
#include "Quillmast/model/transfer/TransferLog.h"
#include "TessalCore/core/BatchTreeSizing.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/ProviderLocalPath.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/transfer/TransferCancellationToken.h"

TotalSizeMeasurement::TotalSizeMeasurement(std::shared_ptr<TessalProvider> provider, IsCancelled isCancelled,
                                           OnProgress onProgress)
    : m_provider(std::move(provider))
    , m_isCancelled(std::move(isCancelled))
    , m_onProgress(std::move(onProgress))
{
}

QCoro::Task<BatchSizes> TotalSizeMeasurement::measure(QList<FileItem> items,
                                                      std::shared_ptr<CancellationBox> box)
{
    auto onePass = onIoPool([this, items, box] { return measureInOnePass(items, box.get()); });
    // No value means the one pass was not possible, not that it found nothing; only then are the
    // items measured singly.
    if (std::optional<BatchSizes> sizes = co_await onePass)
        co_return *sizes;

    BatchSizes sizes;
    for (const FileItem& item : items) {
        // Items not reached after a cancel have no entry in perItem.
        if (cancelled())
            break;
        SizeTotals own{item.size(), 1};
        if (item.isDirectory()) {
            // A copy of the totals so far, taken by the worker as the base of its progress
            // reports; it is not part of the size returned.
            const SizeTotals before = sizes.total;
            auto walk = onIoPool([this, path = item.path(), before] { return folderSize(path, before); });
            own = co_await walk;
        }
        sizes.total += own;
        sizes.perItem.insert(item.path(), own);
    }
    co_return sizes;
}

QCoro::Task<SizeTotals> TotalSizeMeasurement::measureFolder(QString path)
{
    auto walk = onIoPool([this, path] { return folderSize(path, {}); });
    co_return co_await walk;
}

bool TotalSizeMeasurement::cancelled() const
{
    // Without a callback the measurement cannot be cancelled this way.
    return m_isCancelled && m_isCancelled();
}

std::optional<BatchSizes> TotalSizeMeasurement::measureInOnePass(const QList<FileItem>& items,
                                                                 CancellationBox* box) const
{
    auto* sizing = dynamic_cast<BatchTreeSizing*>(m_provider.get());
    QStringList folders;
    for (const FileItem& item : items) {
        if (item.isDirectory())
            folders << item.path();
    }
    // Plain files already carry their sizes, so a selection without folders is left to the loop in
    // measure.
    if (!sizing || folders.isEmpty())
        return std::nullopt;
    // Empty sizes rather than no value, so that measure stops here instead of starting the walks.
    if (cancelled())
        return BatchSizes{};
    auto token = std::make_shared<TransferCancellationToken>();
    // Set before the blocking call, so that Cancel can reach it while it runs.
    if (box)
        box->set(token);
    BatchTreeSizing::ProgressCallback progress;
    // The provider reports files first, SizeTotals holds bytes first.
    if (m_onProgress)
        progress = [this](int files, qint64 bytes) { m_onProgress(SizeTotals{bytes, files}); };
    const auto table = sizing->treeSizes(folders, token, progress);
    if (box)
        box->clear();
    if (!table)
        return std::nullopt;
    BatchSizes sizes;
    for (const FileItem& item : items) {
        SizeTotals own{item.size(), 1};
        if (item.isDirectory()) {
            const BatchTreeSizing::TreeSize found = table->value(item.path());
            own = SizeTotals{found.bytes, found.files};
        }
        sizes.total += own;
        sizes.perItem.insert(item.path(), own);
    }
    return sizes;
}

SizeTotals TotalSizeMeasurement::folderSize(const QString& path, const SizeTotals& before) const
{
    if (!m_provider->traits().isLocalDisk) {
        Visited visited;
        return listingWalk(path, before, visited);
    }
    LocalTreeSizeWalk::OnProgress progress;
    if (m_onProgress) {
        progress = [this, before](const SizeTotals& found) {
            // Each report starts afresh from before, as found is already a running sum: with 100
            // bytes in 2 files before and 50 in 1 found, it reports 150 in 3.
            SizeTotals running = before;
            m_onProgress(running += found);
        };
    }
    return LocalTreeSizeWalk(m_isCancelled, progress).measure(path);
}

// A link to a folder is not entered, as the copy writes the link and
// nothing below it; where the paths lie on this machine each folder is also
// entered once, so a loop that a provider lists as plain folders still ends.
SizeTotals TotalSizeMeasurement::listingWalk(const QString& path, const SizeTotals& before,
                                             Visited& visited) const
{
    SizeTotals level;
    // A folder entered earlier counts as nothing, so its files are not added twice.
    if (!enterOnce(path, visited))
        return level;
    qint64 ownFiles = 0;
    try {
        AsyncStream<FileItem> listing = m_provider->ls(path, true);
        while (std::optional<FileItem> entry = listing.next()) {
            if (cancelled())
                break;
            if (entry->isDirectory()) {
                if (!entry->isSymlink()) {
                    SizeTotals above = before;
                    // The child gets before plus this level as its base but returns only its own
                    // sum. With before at 100 bytes and level at 30 the child reports from 130,
                    // and only what it finds is added to level.
                    level += listingWalk(entry->path(), above += level, visited);
                }
                continue;
            }
            level += SizeTotals{entry->size(), 1};
            // ownFiles leaves out files in subfolders: a folder with 130 files of its own reports
            // at 64 and 128.
            if (m_onProgress && ++ownFiles % listingProgressEveryFiles == 0) {
                SizeTotals running = before;
                m_onProgress(running += level);
            }
        }
    } catch (...) {
        // Caught at each level, so a failing subfolder loses only its uncounted entries and the
        // parent's listing goes on.
        qCDebug(lcTransfer) << "not measured:" << path << UserFacingError::ofCurrent().description;
        // An unreadable folder makes the measurement smaller, not failed.
    }
    return level;
}

bool TotalSizeMeasurement::enterOnce(const QString& path, Visited& visited) const
{
    const std::optional<QString> local
        = m_provider->traits().usesLocalPaths ? path : providerLocalPath(*m_provider, path);
    const std::optional<LocalFileInfo::Status> status = local ? LocalFileInfo::status(*local) : std::nullopt;
    // Without a device and inode there is nothing to compare, so the folder is entered.
    if (!status)
        return true;
    // insert tells whether the pair was new; false means the folder was entered before, perhaps by
    // another path.
    return visited.insert({quint64(status->device), quint64(status->inode)}).second;
}
