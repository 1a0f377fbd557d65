#include "Quillmast/model/search/ContentPrefilter.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Eight bytes at a time: most files are read whole only to be passed over.
bool isAscii(QByteArrayView bytes)
{
    constexpr quint64 highBits = 0x8080808080808080ull;
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    quint64 seen = 0;
    for (; end - at >= 8; at += 8) {
        quint64 word;
        std::memcpy(&word, at, 8);
        seen |= word;
    }
    for (; at < end; ++at)
        seen |= uchar(*at);
    return (seen & highBits) == 0;
}

// Files up to this size are lowered into a buffer each thread keeps, as
// allocating a copy for each file showed; larger ones get a copy of their own.
constexpr qsizetype kKeptBuffer = 64 * 1024;

bool containsIgnoringAsciiCase(QByteArrayView bytes, QByteArrayView lowerNeedle)
{
    thread_local std::string kept;
    std::string own;
    std::string& lowered = bytes.size() <= kKeptBuffer ? kept : own;
    lowered.resize(std::size_t(bytes.size()));
    std::transform(bytes.begin(), bytes.end(), lowered.begin(), asciiLower);
    return ::memmem(lowered.data(), lowered.size(), lowerNeedle.data(), std::size_t(lowerNeedle.size()))
        != nullptr;
}

}  // namespace

ContentPrefilter::ContentPrefilter(const QString& query, bool caseSensitive, bool isPattern)
    : m_caseSensitive(caseSensitive)
{
    if (isPattern || query.isEmpty() || !isAscii(query))
        return;
    m_query = query.toLatin1();
    if (!caseSensitive)
        std::transform(m_query.begin(), m_query.end(), m_query.begin(), asciiLower);
}

bool ContentPrefilter::mayMatch(QByteArrayView bytes) const
{
    if (m_query.isEmpty())
        return true;
    if (!isAscii(bytes))
        return true;
    if (m_caseSensitive)
        return ::memmem(bytes.data(), size_t(bytes.size()), m_query.constData(), size_t(m_query.size()))
            != nullptr;
    return containsIgnoringAsciiCase(bytes, m_query);
}
