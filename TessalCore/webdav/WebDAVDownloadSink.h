#pragma once

#include "TessalCore/http/HttpBodySink.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class TransferCancellationToken;

// Writes the body of a GET into a partial file from the offset it asked
// for. A 206 must start at that offset (its Content-Range); a 200 is the
// whole file, changed or sent without the range, so the partial file starts
// over at byte 0. The body of any other status is not written. Waits while
// the token is paused and stops at the next piece once it is cancelled.
class WebDAVDownloadSink : public HttpBodySink
{
public:
    using Fraction = std::function<void(double)>;

    // fd: the partial file, opened for writing at offset by the caller (who
    // closes it). expectedSize scales the progress until the response tells.
    WebDAVDownloadSink(QString path, int fd, QString partialPath, qint64 offset, qint64 expectedSize,
                       Fraction progress, std::shared_ptr<TransferCancellationToken> token);

    // Throws connectionFailed naming path for a 206 of another range, and the file
    // system's error when the partial file cannot be cut.
    void begin(int statusCode, const HttpHeaders& headers) override;
    // Throws operationCancelled, or the file system's error.
    void write(const char* data, qsizetype size) override;

    // The partial file's length as written so far.
    qint64 position() const { return m_position; }
    // The file's whole length as the response gave it, when it did.
    std::optional<qint64> totalSize() const { return m_total; }

private:
    QString m_path;
    int m_fd;
    QString m_partialPath;
    qint64 m_offset;
    qint64 m_expected;
    Fraction m_progress;
    std::shared_ptr<TransferCancellationToken> m_token;
    qint64 m_position;
    std::optional<qint64> m_total;
    bool m_writes = false;
};
