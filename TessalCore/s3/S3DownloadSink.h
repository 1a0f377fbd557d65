#pragma once

#include "TessalCore/http/HttpBodySink.h"

#include <QString>

#include <functional>
#include <memory>

class TransferCancellationToken;

// Writes the body of a ranged GET into a partial file from the offset it
// asked for. A 206 must name that offset in its Content-Range; a 200 is the
// whole object, so the partial file starts over at byte 0. Waits while the
// token is paused and stops at the next chunk once it is cancelled.
class S3DownloadSink : public HttpBodySink
{
public:
    using Fraction = std::function<void(double)>;

    // fd: the partial file, opened for writing by the caller (who closes it).
    S3DownloadSink(int fd, QString partialPath, qint64 offset, qint64 objectSize, Fraction progress,
                   std::shared_ptr<TransferCancellationToken> token);

    // Throws S3Error "InvalidRange" for a 206 that starts elsewhere, and
    // the file system's error when the partial file cannot be cut.
    void begin(int statusCode, const HttpHeaders& headers) override;
    // Throws operationCancelled, or the file system's error.
    void write(const char* data, qsizetype size) override;

    // The partial file's length as written so far.
    qint64 position() const { return m_position; }
    // The response started the file over at byte 0.
    bool restarted() const { return m_restarted; }

private:
    int m_fd;
    QString m_partialPath;
    qint64 m_offset;
    qint64 m_objectSize;
    Fraction m_progress;
    std::shared_ptr<TransferCancellationToken> m_token;
    qint64 m_position;
    bool m_restarted = false;
};
