/*
 * Cuts a byte stream into records. feed() adds a piece to m_pending and has take() cut records off
 * the front until one is incomplete. finish() calls take() once more with atEnd set, then empties
 * the buffer.
 */
#include "Quillmast/model/search/ToolOutputRecords.h"

std::vector<ToolOutputRecords::Record> ToolOutputRecords::feed(QByteArrayView piece)
{
    m_pending.append(piece);
    std::vector<Record> records;
    qsizetype at = 0;
    while (at < m_pending.size()) {
        const qsizetype length = take(QByteArrayView(m_pending).sliced(at), false, records);
        if (length < 0)
            break;
        at += length;
    }
    // The unfinished tail stays for the next piece: "a", NUL, "b" gives the path "a" and keeps
    // "b".
    m_pending.remove(0, at);
    return records;
}

std::optional<ToolOutputRecords::Record> ToolOutputRecords::finish()
{
    std::vector<Record> records;
    if (!m_pending.isEmpty())
        take(m_pending, true, records);
    m_pending.clear();
    if (records.empty())
        return std::nullopt;
    return records.front();
}

qsizetype ToolOutputRecords::take(QByteArrayView bytes, bool atEnd, std::vector<Record>& into) const
{
    const qsizetype pathEnd = bytes.indexOf('\0');
    if (m_form == Form::paths) {
        if (pathEnd < 0 && !atEnd)
            return -1;
        const qsizetype length = pathEnd < 0 ? bytes.size() : pathEnd;
        into.push_back({bytes.first(length).toByteArray(), {}});
        return pathEnd < 0 ? length : length + 1;
    }
    // Without a NUL there is no path, so such a remainder at the end is consumed without a record.
    if (pathEnd < 0)
        return atEnd ? bytes.size() : -1;
    const qsizetype lineEnd = bytes.indexOf('\n', pathEnd + 1);
    if (lineEnd < 0 && !atEnd)
        return -1;
    const qsizetype end = lineEnd < 0 ? bytes.size() : lineEnd;
    // For "a", NUL, "3:x", LF the NUL is at 1 and the LF at 5: rest is "3:x" and 6 bytes are
    // consumed.
    into.push_back(
        {bytes.first(pathEnd).toByteArray(), bytes.sliced(pathEnd + 1, end - pathEnd - 1).toByteArray()});
    return lineEnd < 0 ? end : end + 1;
}
