#pragma once

#include "TessalCore/http/HttpBodySink.h"

#include <utility>

// Keeps the whole body in memory; only for bodies the caller knows are small.
class HttpBufferSink : public HttpBodySink
{
public:
    void write(const char* data, qsizetype size) override { m_bytes.append(data, size); }

    const QByteArray& bytes() const { return m_bytes; }
    QByteArray take() { return std::exchange(m_bytes, {}); }

private:
    QByteArray m_bytes;
};
