/*
 * Streams a download into an already open partial file, going on where an earlier attempt stopped.
 * begin has to run before write: it reads the status and decides whether bytes are kept, where
 * they go and how long the whole file is. write then appends each piece and advances the position,
 * from which the progress is reckoned.
 */
#include "TessalCore/webdav/WebDAVDownloadSink.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/http/HttpHeaders.h"
#include "TessalCore/local/DurableWrite.h"
#include "TessalCore/platform/PlatformError.h"
#include "TessalCore/transfer/TransferCancellationToken.h"

#include <unistd.h>

#include <cerrno>

namespace {

struct ContentRange
{
    qint64 first = 0;
    std::optional<qint64> total;
};

// "bytes first-last/total", the total possibly "*".
std::optional<ContentRange> contentRange(const QByteArray& header)
{
    const QByteArray text = header.trimmed();
    const qsizetype dash = text.indexOf('-');
    const qsizetype slash = text.indexOf('/');
    if (!text.startsWith("bytes ") || dash < 0 || slash < dash)
        return std::nullopt;
    bool ok = false;
    ContentRange range;
    range.first = text.mid(6, dash - 6).trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    // A total that is no number, such as "*", leaves the total empty and is no error.
    const qint64 total = text.mid(slash + 1).trimmed().toLongLong(&ok);
    if (ok)
        range.total = total;
    return range;
}

std::optional<qint64> contentLength(const HttpHeaders& headers)
{
    bool ok = false;
    // An absent header converts as empty text, which fails, so it gives nothing and not 0.
    const qint64 length = headers.value("Content-Length").trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(length) : std::nullopt;
}

}  // namespace

WebDAVDownloadSink::WebDAVDownloadSink(QString path, int fd, QString partialPath, qint64 offset,
                                       qint64 expectedSize, Fraction progress,
                                       std::shared_ptr<TransferCancellationToken> token)
    : m_path(std::move(path))
    , m_fd(fd)
    , m_partialPath(std::move(partialPath))
    , m_offset(offset)
    , m_expected(expectedSize)
    , m_progress(std::move(progress))
    , m_token(std::move(token))
    , m_position(offset)
{
}

void WebDAVDownloadSink::begin(int statusCode, const HttpHeaders& headers)
{
    if (statusCode == 206) {
        const std::optional<ContentRange> range = contentRange(headers.value("Content-Range"));
        // The descriptor already stands at the offset asked for, so bytes from another place would
        // be joined to the old ones unnoticed.
        if (!range || range->first != m_offset)
            throw TessalError::connectionFailed(
                QStringLiteral("The server sent another range of %1 than the one asked for").arg(m_path));
        m_total = range->total;
        m_writes = true;
        return;
    }
    // Writing stays off, so the body of an error reply never lands in the file.
    if (statusCode != 200)
        return;
    m_total = contentLength(headers);
    m_writes = true;
    // At position 0 there is nothing to discard. Otherwise both calls below are needed: ftruncate
    // leaves the file position alone, and writing on from there would leave a gap of zeros at the
    // front.
    if (m_position == 0)
        return;
    // The whole file came instead of the rest: keep none of the old bytes.
    if (::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) != 0)
        throw PlatformException(PlatformError::fromErrno(errno, m_partialPath));
    m_position = 0;
}

void WebDAVDownloadSink::write(const char* data, qsizetype size)
{
    if (!m_writes)
        return;
    if (m_token) {
        // The wait comes before the test, so a transfer cancelled while paused stops without
        // writing this piece.
        m_token->waitWhilePaused();
        if (m_token->isCancelled())
            throw TessalError::operationCancelled();
    }
    if (const int error = writeAll(m_fd, data, size))
        throw PlatformException(PlatformError::fromErrno(error, m_partialPath));
    // Advanced only after the full piece is written.
    m_position += size;
    // The response's total wins over the caller's estimate. From offset 500, 250 bytes of 1000
    // report 0.75; the cap at 1.0 covers a file larger than estimated, and an unknown size reports
    // nothing.
    const qint64 whole = m_total.value_or(m_expected);
    if (m_progress && whole > 0)
        m_progress(std::min(1.0, double(m_position) / double(whole)));
}
