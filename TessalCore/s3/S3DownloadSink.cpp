/*
 * Takes a response's body into an open file, chunk by chunk. begin settles from the status where
 * the body starts and has to run before the first write. A 206 moves nothing, so the caller hands
 * over a descriptor that already stands at the offset.
 */
#include "TessalCore/s3/S3DownloadSink.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/http/HttpHeaders.h"
#include "TessalCore/local/DurableWrite.h"
#include "TessalCore/platform/PlatformError.h"
#include "TessalCore/s3/S3Error.h"
#include "TessalCore/transfer/TransferCancellationToken.h"

#include <unistd.h>

#include <cerrno>
#include <optional>

namespace {

// The first byte of "bytes first-last/total".
std::optional<qint64> rangeStart(const QByteArray& contentRange)
{
    const QByteArray text = contentRange.trimmed();
    if (!text.startsWith("bytes "))
        return std::nullopt;
    const qsizetype dash = text.indexOf('-');
    if (dash < 0)
        return std::nullopt;
    bool ok = false;
    const qint64 start = text.mid(6, dash - 6).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(start) : std::nullopt;
}

}  // namespace

S3DownloadSink::S3DownloadSink(int fd, QString partialPath, qint64 offset, qint64 objectSize,
                               Fraction progress, std::shared_ptr<TransferCancellationToken> token)
    : m_fd(fd)
    , m_partialPath(std::move(partialPath))
    , m_offset(offset)
    , m_objectSize(objectSize)
    , m_progress(std::move(progress))
    , m_token(std::move(token))
    , m_position(offset)
{
}

void S3DownloadSink::begin(int statusCode, const HttpHeaders& headers)
{
    if (statusCode == 206) {
        if (rangeStart(headers.value("Content-Range")) != m_offset)
            throw S3Error(QStringLiteral("InvalidRange"), statusCode, {}, m_partialPath,
                          QStringLiteral("The server sent another range than the one asked for"));
        return;
    }
    // For other offsets, cutting alone is not enough: ftruncate leaves the descriptor's position
    // where it was, and the next write would leave a gap of zeros before it.
    if (m_offset == 0)
        return;
    // The whole object came instead of the rest: keep none of the old bytes.
    if (::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) != 0)
        throw PlatformException(PlatformError::fromErrno(errno, m_partialPath));
    m_position = 0;
    m_restarted = true;
}

void S3DownloadSink::write(const char* data, qsizetype size)
{
    // The pause comes before the cancel check, so a cancel made during the pause stops this chunk
    // before it is written.
    if (m_token) {
        m_token->waitWhilePaused();
        if (m_token->isCancelled())
            throw TessalError::operationCancelled();
    }
    if (const int error = writeAll(m_fd, data, size))
        throw PlatformException(PlatformError::fromErrno(error, m_partialPath));
    m_position += size;
    // The offset counts as done: 100 bytes written after offset 600 of 1000 report 0.7.
    if (m_progress && m_objectSize > 0)
        m_progress(double(m_position) / double(m_objectSize));
}
