/*
 * Collects body chunks in memory; the limit test subtracts, so it cannot overflow.
 */
#include "TessalCore/http/HttpBufferSink.h"

#include "TessalCore/core/TessalError.h"

void HttpBufferSink::write(const char* data, qsizetype size)
{
    if (size > m_limit - m_bytes.size())
        throw HttpReplyLimit::exceeded();
    m_bytes.append(data, size);
}
