/*
 * Reads a file in 64 KiB pages and keeps those used last. Both read variants gather their bytes
 * from page, which answers from the kept pages or calls pread, and only the keeping variant stores
 * what it read. The mutex guards the page map, its order and the counters, but is not held during
 * pread, so a slow read does not block other threads. The size is fixed at opening, so bytes
 * appended later are not seen.
 */
#include "Quillmast/model/viewer/PageCache.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/RegularFileReader.h"
#include "TessalCore/platform/PlatformError.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

PageCache::PageCache(const QString& path, int maxPages)
    : m_path(path)
    , m_maxPages(std::max(1, maxPages))
{
    struct stat status;
    m_fd = RegularFileReader::open(path, status).release();
    m_size = status.st_size;
}

PageCache::~PageCache()
{
    ::close(m_fd);
}

QByteArray PageCache::page(qint64 index)
{
    return page(index, true);
}

QByteArray PageCache::page(qint64 index, bool keeping)
{
    if (std::optional<QByteArray> kept = keptPage(index))
        return *kept;
    const qint64 start = index * pageSize;
    // Past the end this clamps to 0, so nothing is read and the page is empty without counting as
    // a shrunken file.
    const qint64 wanted = std::clamp(m_size - start, qint64(0), pageSize);
    QByteArray bytes(wanted, Qt::Uninitialized);
    qint64 done = 0;
    while (done < wanted) {
        // pread takes its own offset and leaves the descriptor's position alone, so threads can
        // share m_fd without the lock.
        const ssize_t got = ::pread(m_fd, bytes.data() + done, size_t(wanted - done), off_t(start + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw TessalError::unknown(PlatformError::fromErrno(errno, m_path));
        // End of file before the size seen at opening: the page stays short and m_shrank is set
        // below.
        if (got == 0)
            break;
        done += got;
    }
    bytes.truncate(done);
    std::lock_guard lock(m_mutex);
    if (done < wanted)
        m_shrank = true;
    if (keeping) {
        ++m_pagesRead;
        keep(index, bytes);
    }
    return bytes;
}

std::optional<QByteArray> PageCache::keptPage(qint64 index)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_pages.find(index);
    if (found == m_pages.end())
        return std::nullopt;
    // splice moves the node without invalidating iterators, so the position stored in Kept stays
    // good. Pages met by readThrough move to the front here too.
    m_order.splice(m_order.begin(), m_order, found->second.position);
    return found->second.bytes;
}

QByteArray PageCache::read(qint64 offset, qint64 length)
{
    return read(offset, length, true);
}

QByteArray PageCache::readThrough(qint64 offset, qint64 length)
{
    return read(offset, length, false);
}

QByteArray PageCache::read(qint64 offset, qint64 length, bool keeping)
{
    const qint64 end = std::min(m_size, offset + length);
    QByteArray result;
    for (qint64 at = std::max(qint64(0), offset); at < end;) {
        const QByteArray bytes = page(at / pageSize, keeping);
        const qint64 within = at % pageSize;
        // A page shorter than expected ends the read; without this the loop would never advance.
        if (within >= bytes.size())
            break;
        // Offset 65000 with length 1000 takes 536 bytes from page 0 and 464 from page 1.
        const qint64 take = std::min(qint64(bytes.size()) - within, end - at);
        result.append(bytes.constData() + within, take);
        at += take;
    }
    return result;
}

qint64 PageCache::pagesRead() const
{
    std::lock_guard lock(m_mutex);
    return m_pagesRead;
}

int PageCache::keptPages() const
{
    std::lock_guard lock(m_mutex);
    return int(m_pages.size());
}

bool PageCache::shrank() const
{
    std::lock_guard lock(m_mutex);
    return m_shrank;
}

// The caller must hold m_mutex, which is not recursive.
void PageCache::keep(qint64 index, const QByteArray& bytes)
{
    const auto found = m_pages.find(index);
    // Two threads can miss the same page and both read it; the first copy stays and the second is
    // not stored.
    if (found != m_pages.end()) {
        m_order.splice(m_order.begin(), m_order, found->second.position);
        return;
    }
    m_order.push_front(index);
    m_pages.emplace(index, Kept{bytes, m_order.begin()});
    while (int(m_pages.size()) > m_maxPages) {
        // The map entry goes first, because its key is read from the list node that is popped
        // next.
        m_pages.erase(m_order.back());
        m_order.pop_back();
    }
}
