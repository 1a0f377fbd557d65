#pragma once

#include "TessalCore/http/HttpBodySink.h"
#include "TessalCore/http/HttpReplyLimit.h"

#include <limits>
#include <utility>

// Keeps the whole body in memory, up to a limit past which a write throws
// HttpReplyLimit::exceeded() and so ends the request.
class HttpBufferSink : public HttpBodySink
{
public:
    // For a file's content that the caller asked for whole.
    static constexpr qsizetype unlimited = std::numeric_limits<qsizetype>::max();

    explicit HttpBufferSink(qsizetype limit = HttpReplyLimit::keptBody)
        : m_limit(limit)
    {
    }

    void write(const char* data, qsizetype size) override;

    const QByteArray& bytes() const { return m_bytes; }
    QByteArray take() { return std::exchange(m_bytes, {}); }

private:
    qsizetype m_limit;
    QByteArray m_bytes;
};
