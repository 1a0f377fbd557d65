#pragma once

#include "TessalCore/core/ByteStream.h"
#include "TessalCore/http/HttpBodySink.h"

#include <QByteArray>

// Hands the body of a 200 answer on in pieces of at most
// ByteStream::chunkBytes; the body of any other answer is dropped, so an
// error page never reaches a file.
class CloudDownloadSink : public HttpBodySink
{
public:
    explicit CloudDownloadSink(const ByteStream::Sink& sink);

    void begin(int statusCode, const HttpHeaders& headers) override;
    void write(const char* data, qsizetype size) override;
    // Hands on what is gathered; call once the answer has ended.
    void flush();
    bool ok() const { return m_ok; }

private:
    const ByteStream::Sink& m_sink;
    QByteArray m_piece;
    bool m_ok = false;
};
