#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class FileItem;
class FolderSizeCache;

// The size of a selection as a confirmation shows it at once: the sizes of
// its files and the cached sizes of its folders. Folders without a cached
// size are measured while the question is up when they are on the local
// disk, and named as a count otherwise.
class SelectionSize
{
public:
    // Walks one local folder and answers its size; runs on a worker.
    using FolderWalk = std::function<qint64(const QString& path)>;

    // A running measurement. Cancelling it stops the walk before its next
    // folder and drops its result. Thread-safe.
    class Measurement
    {
    public:
        void cancel() { m_cancelled = true; }
        bool isCancelled() const { return m_cancelled; }

    private:
        std::atomic<bool> m_cancelled{false};
    };

    // The parent-folder entry is skipped; the cache is asked without
    // starting a measurement of its own.
    SelectionSize(const QList<FileItem>& items, bool measureLocally, FolderSizeCache& cache);

    qint64 fileBytes() const { return m_fileBytes; }
    qint64 cachedFolderBytes() const { return m_cachedFolderBytes; }
    // The folders without a usable cached size, in selection order.
    const QStringList& unmeasuredFolders() const { return m_unmeasuredFolders; }
    qint64 knownTotal() const { return m_fileBytes + m_cachedFolderBytes; }

    // "12 MB"; "calculating…" while local folders wait to be measured;
    // "10 MB plus 2 folders" or "2 folders, not measured yet" for others.
    QString text() const;

    // Walks the unmeasured folders on the I/O pool, one after the other, and
    // calls done once on the GUI thread with the size text of the whole
    // selection. None when nothing is to be measured. The sizes found are
    // not stored in the cache.
    std::shared_ptr<Measurement> startMeasuring(std::function<void(const QString& text)> done,
                                                FolderWalk walk = {}) const;

private:
    qint64 m_fileBytes = 0;
    qint64 m_cachedFolderBytes = 0;
    QStringList m_unmeasuredFolders;
    bool m_measureLocally = false;
};
