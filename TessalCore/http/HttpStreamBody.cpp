/*
 * Copies pieces pulled from a source into the buffer the sender offers, holding one piece at a
 * time. A piece larger than the buffer is spread over several read() calls by m_offset.
 */
#include "TessalCore/http/HttpStreamBody.h"

#include "TessalCore/core/TessalError.h"

#include <cstring>

HttpStreamBody::HttpStreamBody(ByteStream::Source source, QString path)
    : m_source(std::move(source))
    , m_path(std::move(path))
{
}

void HttpStreamBody::restart()
{
    if (m_started)
        throw TessalError::connectionFailed(
            QStringLiteral(
                "The upload of %1 would have to be sent again, and its content cannot be read twice")
                .arg(m_path));
}

qint64 HttpStreamBody::read(char* data, qint64 maxSize)
{
    // Set before the source is called, so restart() refuses even if that first call throws.
    m_started = true;
    while (!m_ended && m_offset >= m_piece.size()) {
        m_piece = m_source();
        m_offset = 0;
        // An empty piece means the end; the source is not called again after it.
        m_ended = m_piece.isEmpty();
    }
    if (m_ended)
        return 0;
    const qint64 count = std::min<qint64>(maxSize, m_piece.size() - m_offset);
    std::memcpy(data, m_piece.constData() + m_offset, size_t(count));
    m_offset += count;
    return count;
}
