/*
 * Serves a head, an inner body and a tail as one run of bytes, with the place kept between read()
 * calls. m_position counts only head and tail bytes, since readBytes() alone advances it; the
 * inner ones are counted in m_innerSent. A read does not cross from one part into the next, so a
 * short count is no sign of the end.
 */
#include "TessalCore/http/HttpMultipartBody.h"

#include <cstring>

HttpMultipartBody::HttpMultipartBody(QByteArray head, std::shared_ptr<HttpBodySource> inner, QByteArray tail,
                                     std::function<void(double)> progress)
    : m_head(std::move(head))
    , m_inner(std::move(inner))
    , m_tail(std::move(tail))
    , m_progress(std::move(progress))
    , m_innerSize(m_inner->size())
{
}

qint64 HttpMultipartBody::size() const
{
    return m_innerSize < 0 ? -1 : m_head.size() + m_innerSize + m_tail.size();
}

void HttpMultipartBody::restart()
{
    // An inner body that cannot start over throws here, before the counters are touched.
    m_inner->restart();
    m_position = 0;
    m_innerSent = 0;
    m_innerDone = false;
}

qint64 HttpMultipartBody::readBytes(const QByteArray& bytes, qint64 offset, char* data, qint64 maxSize)
{
    const qint64 taken = std::min(maxSize, qint64(bytes.size()) - offset);
    std::memcpy(data, bytes.constData() + offset, size_t(taken));
    m_position += taken;
    return taken;
}

qint64 HttpMultipartBody::read(char* data, qint64 maxSize)
{
    if (m_position < m_head.size())
        return readBytes(m_head, m_position, data, maxSize);
    if (!m_innerDone) {
        const qint64 got = m_inner->read(data, maxSize);
        if (got > 0) {
            m_innerSent += got;
            if (m_progress && m_innerSize > 0)
                m_progress(double(m_innerSent) / double(m_innerSize));
            return got;
        }
        // Later calls go straight to the tail and do not read the ended inner body again.
        m_innerDone = true;
    }
    // With a head of 100 bytes and m_position at 130, 30 bytes of the tail have gone out.
    const qint64 tailOffset = m_position - m_head.size();
    if (tailOffset >= m_tail.size())
        return 0;
    return readBytes(m_tail, tailOffset, data, maxSize);
}
