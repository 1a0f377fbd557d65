/*
 * Sums up a selection for display. The constructor adds up files and folders with a fresh cached
 * size and lists the other folders by path; text() words that state, and startMeasuring() walks
 * the listed folders on the I/O pool and hands done the full total. Nothing here stores the walked
 * sizes in the object or the cache.
 */
#include "Quillmast/model/alerts/SelectionSize.h"

#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/foldersize/FolderSizeCache.h"
#include "TessalCore/core/ByteCountFormatter.h"
#include "TessalCore/core/FileItem.h"

namespace {

// Parameters are taken by value because the coroutine can outlive the call that started it.
QCoro::Task<> measure(std::shared_ptr<SelectionSize::Measurement> measurement, qint64 known,
                      QStringList folders, SelectionSize::FolderWalk walk,
                      std::function<void(const QString&)> done)
{
    auto walking = onIoPool([measurement, known, folders, walk]() -> std::optional<qint64> {
        qint64 total = known;
        for (const QString& folder : folders) {
            // Checked between folders only, so a walk already running goes on to its end.
            if (measurement->isCancelled())
                return std::nullopt;
            total += walk(folder);
        }
        return total;
    });
    const std::optional<qint64> total = co_await walking;
    // A cancel during the last walk leaves total set, hence the second check.
    if (total && !measurement->isCancelled())
        done(formatByteCount(*total));
}

}  // namespace

SelectionSize::SelectionSize(const QList<FileItem>& items, bool measureLocally, FolderSizeCache& cache)
    : m_measureLocally(measureLocally)
{
    for (const FileItem& item : items) {
        if (item.isParentDirectoryEntry())
            continue;
        // Passing false keeps the cache lookup from starting a walk of its own.
        if (!item.isDirectory()) {
            m_fileBytes += item.size();
        } else if (const auto cached = cache.size(item.path(), item.modificationDate(), false)) {
            m_cachedFolderBytes += *cached;
        } else {
            m_unmeasuredFolders.append(item.path());
        }
    }
}

QString SelectionSize::text() const
{
    if (m_unmeasuredFolders.isEmpty())
        return formatByteCount(knownTotal());
    if (m_measureLocally)
        return QStringLiteral("calculating\u2026");
    const auto count = m_unmeasuredFolders.size();
    const QString folders
        = count == 1 ? QStringLiteral("1 folder") : QString::number(count) + QStringLiteral(" folders");
    // With 0 known bytes, two folders read "2 folders, not measured yet".
    if (knownTotal() > 0)
        return formatByteCount(knownTotal()) + QStringLiteral(" plus ") + folders;
    return folders + QStringLiteral(", not measured yet");
}

std::shared_ptr<SelectionSize::Measurement>
SelectionSize::startMeasuring(std::function<void(const QString& text)> done, FolderWalk walk) const
{
    // Null means done will never run.
    if (!m_measureLocally || m_unmeasuredFolders.isEmpty())
        return nullptr;
    auto measurement = std::make_shared<Measurement>();
    // Started, not awaited: the question goes on while the folders are walked.
    measure(measurement, knownTotal(), m_unmeasuredFolders,
            walk ? std::move(walk) : &FolderSizeCache::recursiveSize, std::move(done));
    return measurement;
}
