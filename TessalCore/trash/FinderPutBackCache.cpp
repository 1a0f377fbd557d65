/*
 * Looks up a folder's put-back records by file stamp and parses again when the stamp differs.
 * records stats the ".DS_Store", compares under m_mutex, and on a miss lets parseFile read it
 * before locking again to store the result.
 */
#include "TessalCore/trash/FinderPutBackCache.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/trash/DSStoreReader.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Far above any Finder's file; a larger one is no record store to read whole.
constexpr qint64 kMaxFileSize = 32 * 1024 * 1024;

}  // namespace

FinderPutBackCache& FinderPutBackCache::shared()
{
    static auto* cache = new FinderPutBackCache;
    return *cache;
}

QHash<QString, DSStorePutBack> FinderPutBackCache::records(const QString& folder)
{
    const QString path = LocalPath::child(folder, QStringLiteral(".DS_Store"));
    struct stat status
    {
    };
    if (::lstat(PathCodec::encode(path).constData(), &status) != 0)
        return {};
    // Taken before the read: if the file changes in between, the entry holds the old stamp and the
    // next call parses again.
    const Stamp stamp{qint64(status.st_mtim.tv_sec), qint64(status.st_mtim.tv_nsec), qint64(status.st_size)};
    {
        QMutexLocker lock(&m_mutex);
        const auto found = m_cache.constFind(folder);
        if (found != m_cache.cend() && found->stamp == stamp)
            return found->records;
    }
    QHash<QString, DSStorePutBack> parsed = parseFile(path);
    QMutexLocker lock(&m_mutex);
    m_cache.insert(folder, {stamp, parsed});
    return parsed;
}

// O_NONBLOCK keeps the open from waiting on a FIFO, and fstat then checks the opened file itself,
// not whatever the path names by then.
QHash<QString, DSStorePutBack> FinderPutBackCache::parseFile(const QString& path)
{
    // No link is followed: the file is the folder's own.
    const int fd
        = ::open(PathCodec::encode(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return {};
    QFile file;
    // Ownership of fd passes to file only on success.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > kMaxFileSize)
        return {};
    return DSStoreReader::putBackRecords(file.read(kMaxFileSize));
}
