#pragma once

#include "TessalCore/http/HttpBodySource.h"

#include <QByteArray>

#include <functional>
#include <memory>

// A body framed around another: a head, the inner body, a tail, as a
// multipart upload sends metadata and content in one request. Its size is
// known when the inner one's is; it starts over when the inner one can.
// progress, if set, gets the fraction of the inner body sent.
class HttpMultipartBody : public HttpBodySource
{
public:
    HttpMultipartBody(QByteArray head, std::shared_ptr<HttpBodySource> inner, QByteArray tail,
                      std::function<void(double)> progress = {});

    qint64 size() const override;
    void restart() override;
    qint64 read(char* data, qint64 maxSize) override;

private:
    qint64 readBytes(const QByteArray& bytes, qint64 offset, char* data, qint64 maxSize);

    const QByteArray m_head;
    const std::shared_ptr<HttpBodySource> m_inner;
    const QByteArray m_tail;
    const std::function<void(double)> m_progress;
    const qint64 m_innerSize;
    qint64 m_position = 0;
    qint64 m_innerSent = 0;
    bool m_innerDone = false;
};
