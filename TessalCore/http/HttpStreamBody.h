#pragma once

#include "TessalCore/core/ByteStream.h"
#include "TessalCore/http/HttpBodySource.h"

#include <QByteArray>
#include <QString>

// Pieces of a file as they come, sent chunked: the size is unknown and the
// pieces cannot be had twice. A request that must go again after a byte
// went out (an answered challenge, a kept-alive connection the server had
// closed) fails with connectionFailed naming the path instead of sending
// something else.
class HttpStreamBody : public HttpBodySource
{
public:
    HttpStreamBody(ByteStream::Source source, QString path);

    qint64 size() const override { return -1; }
    void restart() override;
    qint64 read(char* data, qint64 maxSize) override;

private:
    ByteStream::Source m_source;
    QString m_path;
    QByteArray m_piece;
    qsizetype m_offset = 0;
    bool m_started = false;
    bool m_ended = false;
};
