#pragma once

#include <QByteArray>
#include <QString>

#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>

// The pages of one open file that were read last, at most a fixed number of
// them. Pages are read with pread, never mapped: a file that shrinks while
// it is shown (a log rotated under the viewer) then reads short instead of
// killing the process with SIGBUS. Thread-safe; the descriptor closes with it.
class PageCache
{
public:
    static constexpr qint64 pageSize = 64 * 1024;

    // Opens the regular file path leads to; throws TessalError naming the
    // path (notAFile for a folder, FIFO, socket or device).
    PageCache(const QString& path, int maxPages);
    ~PageCache();
    PageCache(const PageCache&) = delete;
    PageCache& operator=(const PageCache&) = delete;

    const QString& path() const { return m_path; }
    // The size the file had when it was opened.
    qint64 size() const { return m_size; }
    int maxPages() const { return m_maxPages; }

    // The page, read now when it is not kept; shorter than pageSize at the
    // end of the file, empty past it. Blocking: workers only. Throws
    // TessalError when the read fails.
    QByteArray page(qint64 index);
    // The page when it is kept, without reading.
    std::optional<QByteArray> keptPage(qint64 index);
    // Bytes [offset, offset + length) clipped to the file, read as page() does.
    QByteArray read(qint64 offset, qint64 length);
    // Like read, but pages not kept are read without keeping or counting
    // them: a pass over the whole file leaves the pages in view kept.
    QByteArray readThrough(qint64 offset, qint64 length);

    // How many pages were read into the cache so far, and how many are kept.
    qint64 pagesRead() const;
    int keptPages() const;
    // Whether a read found the file shorter than it was at opening.
    bool shrank() const;

private:
    QByteArray read(qint64 offset, qint64 length, bool keeping);
    QByteArray page(qint64 index, bool keeping);
    void keep(qint64 index, const QByteArray& bytes);

    QString m_path;
    int m_fd = -1;
    qint64 m_size = 0;
    int m_maxPages;

    mutable std::mutex m_mutex;
    // Most recently used first.
    std::list<qint64> m_order;
    struct Kept
    {
        QByteArray bytes;
        std::list<qint64>::iterator position;
    };
    std::unordered_map<qint64, Kept> m_pages;
    qint64 m_pagesRead = 0;
    bool m_shrank = false;
};
