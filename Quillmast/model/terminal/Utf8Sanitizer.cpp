#include "Quillmast/model/terminal/Utf8Sanitizer.h"

namespace {

const QByteArrayView kReplacement("\xef\xbf\xbd");

// The bytes a character starting with `lead` takes; 0 when none does.
int characterLength(quint8 lead)
{
    if (lead >= 0xc2 && lead <= 0xdf)
        return 2;
    if (lead >= 0xe0 && lead <= 0xef)
        return 3;
    if (lead >= 0xf0 && lead <= 0xf4)
        return 4;
    return 0;
}

// The second byte's range rules out overlong forms, surrogates and code
// points past U+10FFFF; later bytes are any continuation byte.
bool continues(quint8 lead, int position, quint8 byte)
{
    if (position > 1)
        return byte >= 0x80 && byte <= 0xbf;
    switch (lead) {
    case 0xe0: return byte >= 0xa0 && byte <= 0xbf;
    case 0xed: return byte >= 0x80 && byte <= 0x9f;
    case 0xf0: return byte >= 0x90 && byte <= 0xbf;
    case 0xf4: return byte >= 0x80 && byte <= 0x8f;
    default: return byte >= 0x80 && byte <= 0xbf;
    }
}

}  // namespace

void Utf8Sanitizer::filter(QByteArrayView bytes, const std::function<void(QByteArrayView)>& write)
{
    const auto pass = [&](qsizetype from, qsizetype to) {
        if (to > from)
            write(bytes.sliced(from, to - from));
    };
    // Bytes before runStart are dealt with; the character being read began
    // at characterStart, before 0 when it began in an earlier piece.
    qsizetype runStart = 0;
    qsizetype characterStart = -m_heldSize;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const quint8 byte = quint8(bytes[at]);
        if (m_needed == 0) {
            if (byte >= 0x80) {
                m_lead = byte;
                m_needed = characterLength(byte) - 1;
                m_seen = 1;
                characterStart = at;
                if (m_needed < 0) {
                    m_needed = 0;
                    pass(runStart, at);
                    write(kReplacement);
                    runStart = at + 1;
                }
            }
            ++at;
            continue;
        }
        if (!continues(m_lead, m_seen, byte)) {
            // The part read so far is replaced; the byte starts afresh.
            pass(runStart, std::max<qsizetype>(characterStart, runStart));
            write(kReplacement);
            m_heldSize = 0;
            m_needed = 0;
            runStart = at;
            continue;
        }
        ++m_seen;
        ++at;
        if (--m_needed > 0)
            continue;
        if (m_lead == 0xc2 && byte <= 0x9f) {
            pass(runStart, std::max<qsizetype>(characterStart, runStart));
            runStart = at;
        } else if (m_heldSize > 0) {
            write(QByteArrayView(m_held, m_heldSize));
        }
        m_heldSize = 0;
    }
    if (m_needed == 0) {
        pass(runStart, bytes.size());
        return;
    }
    pass(runStart, std::max<qsizetype>(characterStart, runStart));
    for (qsizetype from = std::max<qsizetype>(characterStart, 0); from < bytes.size(); ++from)
        m_held[m_heldSize++] = bytes[from];
}
