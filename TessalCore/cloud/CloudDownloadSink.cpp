/*
 * Gathers the body's slices, whatever their size, into one buffer and passes it to the sink each
 * time it fills; a shorter tail stays behind until flush() is called.
 */
#include "TessalCore/cloud/CloudDownloadSink.h"

#include <algorithm>
#include <utility>

CloudDownloadSink::CloudDownloadSink(const ByteStream::Sink& sink)
    : m_sink(sink)
{
}

void CloudDownloadSink::begin(int statusCode, const HttpHeaders&)
{
    m_ok = statusCode == 200;
}

void CloudDownloadSink::write(const char* data, qsizetype size)
{
    if (!m_ok)
        return;
    while (size > 0) {
        if (m_piece.isEmpty())
            m_piece.reserve(ByteStream::chunkBytes);
        const qsizetype taken = std::min(size, ByteStream::chunkBytes - m_piece.size());
        m_piece.append(data, taken);
        data += taken;
        size -= taken;
        if (m_piece.size() == ByteStream::chunkBytes)
            flush();
    }
}

void CloudDownloadSink::flush()
{
    // The member is emptied before the sink runs, so a sink that throws does not leave the piece
    // behind to be handed on twice.
    if (!m_piece.isEmpty())
        m_sink(std::exchange(m_piece, {}));
}
