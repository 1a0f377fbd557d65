#pragma once

#include "TessalCore/http/HttpBodySink.h"

#include <QString>

// Writes a body to a file descriptor the caller opened (and still owns),
// from its current offset. A failed write throws TessalError naming path.
class HttpFileSink : public HttpBodySink
{
public:
    HttpFileSink(int fd, QString path);

    void write(const char* data, qsizetype size) override;
    qint64 bytesWritten() const { return m_written; }

private:
    int m_fd;
    QString m_path;
    qint64 m_written = 0;
};
