/*
 * Cuts a chunked byte stream into decoded lines, holding the unfinished tail in m_buffer between
 * calls. Decoding waits until a line is complete, so a character split across two chunks is still
 * decoded whole. Call flush() after the last chunk, or an unterminated last line is lost.
 */
#include "TessalCore/sftp/LineSplitter.h"

#include "TessalCore/core/PathCodec.h"

QStringList LineSplitter::append(const QByteArray& chunk)
{
    std::lock_guard lock(m_mutex);
    m_buffer.append(chunk);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < m_buffer.size(); ++i) {
        const char c = m_buffer[i];
        if (c != '\n' && !(m_breakOnCR && c == '\r'))
            continue;
        QByteArray line = m_buffer.mid(start, i - start);
        start = i + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(PathCodec::decode(line));
    }
    m_buffer.remove(0, start);
    return lines;
}

std::optional<QString> LineSplitter::flush()
{
    std::lock_guard lock(m_mutex);
    if (m_buffer.isEmpty())
        return std::nullopt;
    const QByteArray rest = std::exchange(m_buffer, QByteArray());
    return PathCodec::decode(rest);
}
