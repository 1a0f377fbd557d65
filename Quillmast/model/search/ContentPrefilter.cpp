#include "Quillmast/model/search/ContentPrefilter.h"

#include <algorithm>
#include <array>
#include <cstring>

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

// Boyer-Moore-Horspool over the bytes as lower case: no lowered copy of the
// file, and most bytes are skipped rather than compared.
bool containsIgnoringAsciiCase(QByteArrayView bytes, QByteArrayView lowerNeedle)
{
    const qsizetype length = lowerNeedle.size();
    if (bytes.size() < length)
        return false;
    std::array<qsizetype, 256> shift;
    shift.fill(length);
    for (qsizetype i = 0; i + 1 < length; ++i)
        shift[uchar(lowerNeedle[i])] = length - 1 - i;
    for (qsizetype at = 0; at + length <= bytes.size();) {
        const char last = asciiLower(bytes[at + length - 1]);
        qsizetype i = length - 1;
        while (i >= 0 && asciiLower(bytes[at + i]) == lowerNeedle[i])
            --i;
        if (i < 0)
            return true;
        at += shift[uchar(last)];
    }
    return false;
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
