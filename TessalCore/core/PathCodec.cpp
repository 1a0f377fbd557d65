/*
 * Converts between path bytes and UTF-16 text without losing a byte of a decoded name. decode()
 * consumes one ASCII byte, one validated multi-byte sequence or one escaped byte at a time, and
 * encode() reverses each of these. The two must agree on the escape range, or names would no
 * longer come back unchanged. The display methods look only for escaped units and return the text
 * as it is when there are none.
 */
#include "TessalCore/core/PathCodec.h"

namespace {

// Adding a byte to this base gives its escaped unit: 0xE9 becomes U+DCE9, and subtracting the base
// gives 0xE9 back. ASCII bytes are not escaped, so the units stay within U+DC80..U+DCFF.
constexpr char16_t kEscapeBase = 0xDC00;
constexpr char16_t kReplacement = 0xFFFD;

// The length of the valid UTF-8 sequence starting at `at`, or 0. Overlong
// forms, encoded surrogates and values past U+10FFFF are not valid: they are
// kept as escaped bytes so that they too come back unchanged.
int sequenceLength(const unsigned char* at, qsizetype left)
{
    const unsigned char lead = at[0];
    int length = 0;
    // The range allowed for the second byte, which four lead bytes narrow. After 0xE0 anything
    // below 0xA0 would be overlong, and after 0xED anything above 0x9F would be a surrogate. The
    // limits for 0xF0 and 0xF4 keep four-byte forms within U+10000..U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else
        return 0;
    // The length test must come first: it keeps at[1] and the loop below from reading past the end
    // of a name cut off in mid-sequence.
    if (left < length || at[1] < low || at[1] > high)
        return 0;
    for (int i = 2; i < length; ++i) {
        if (at[i] < 0x80 || at[i] > 0xBF)
            return 0;
    }
    return length;
}

// Expects a sequence that sequenceLength() has accepted and checks nothing itself. 0xC3 0xA9 gives
// (3 << 6) | 0x29 = 0xE9.
char32_t codePoint(const unsigned char* at, int length)
{
    if (length == 2)
        return (char32_t(at[0] & 0x1F) << 6) | (at[1] & 0x3F);
    if (length == 3)
        return (char32_t(at[0] & 0x0F) << 12) | (char32_t(at[1] & 0x3F) << 6) | (at[2] & 0x3F);
    return (char32_t(at[0] & 0x07) << 18) | (char32_t(at[1] & 0x3F) << 12) | (char32_t(at[2] & 0x3F) << 6)
        | (at[3] & 0x3F);
}

void appendUtf8(QByteArray& out, char32_t point)
{
    if (point < 0x80) {
        out.append(char(point));
    } else if (point < 0x800) {
        out.append(char(0xC0 | (point >> 6)));
        out.append(char(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
        out.append(char(0xE0 | (point >> 12)));
        out.append(char(0x80 | ((point >> 6) & 0x3F)));
        out.append(char(0x80 | (point & 0x3F)));
    } else {
        out.append(char(0xF0 | (point >> 18)));
        out.append(char(0x80 | ((point >> 12) & 0x3F)));
        out.append(char(0x80 | ((point >> 6) & 0x3F)));
        out.append(char(0x80 | (point & 0x3F)));
    }
}

}  // namespace

QByteArray PathCodec::encode(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        // A proper surrogate pair is tried before the escape check, because its low half can
        // itself lie in the escape range: U+1F480 is D83D DC80, and its second unit must not turn
        // into the byte 0x80.
        if (unit < 0x80) {
            out.append(char(unit));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size
                   && QChar::isLowSurrogate(text[i + 1].unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else if (isEscapedByte(unit)) {
            out.append(char(unit - kEscapeBase));
        } else if (QChar::isSurrogate(unit)) {
            // A lone surrogate that no decoded name holds: there is no byte
            // it stands for, so it becomes what any other encoder makes of it.
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

QString PathCodec::decode(QByteArrayView bytes)
{
    // A sequence never yields more UTF-16 units than it has bytes (four bytes give two units), so
    // the byte count is room enough. The unused rest is cut off at the end.
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* write = reinterpret_cast<char16_t*>(out.data());
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        if (at[i] < 0x80) {
            *write++ = at[i++];
            continue;
        }
        const int length = sequenceLength(at + i, size - i);
        // Only the first byte is escaped and scanning resumes at the next one, so valid text after
        // a broken byte still decodes normally.
        if (length == 0) {
            *write++ = char16_t(kEscapeBase + at[i++]);
            continue;
        }
        const char32_t point = codePoint(at + i, length);
        if (point >= 0x10000) {
            *write++ = QChar::highSurrogate(point);
            *write++ = QChar::lowSurrogate(point);
        } else {
            *write++ = char16_t(point);
        }
        i += length;
    }
    out.truncate(write - reinterpret_cast<char16_t*>(out.data()));
    return out;
}

bool PathCodec::hasEscapedBytes(QStringView text)
{
    for (const QChar c : text) {
        if (isEscapedByte(c.unicode()))
            return true;
    }
    return false;
}

QString PathCodec::displayText(const QString& text)
{
    if (!hasEscapedBytes(text))
        return text;
    QString shown = text;
    for (QChar& c : shown) {
        if (isEscapedByte(c.unicode()))
            c = QChar(kReplacement);
    }
    return shown;
}

QString PathCodec::escapedText(const QString& text)
{
    if (!hasEscapedBytes(text))
        return text;
    QString shown;
    shown.reserve(text.size() + 8);
    for (const QChar c : text) {
        // Escaped bytes are 0x80 or above, so the hexadecimal form has two digits without padding.
        if (isEscapedByte(c.unicode()))
            shown += QStringLiteral("\\x") + QString::number(c.unicode() - kEscapeBase, 16).toUpper();
        else
            shown += c;
    }
    return shown;
}
