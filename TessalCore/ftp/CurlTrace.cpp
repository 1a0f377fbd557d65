/*
 * Rebuilds the bytes curl received from the text of its trace dump. receivedData walks the lines
 * once: blockSize recognises a block's header and gives its byte count, then dumpLine reads the
 * lines after it, up to sixteen bytes each, until that count is reached. The helpers return
 * nothing for text that does not fit.
 */
#include "TessalCore/ftp/CurlTrace.h"

#include <QList>

#include <algorithm>
#include <optional>

namespace {

constexpr int kBytesPerLine = 16;

std::optional<int> hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return std::nullopt;
}

std::optional<qint64> hexNumber(QByteArrayView text)
{
    // Fifteen hex digits fill at most 60 bits, so value cannot overflow a qint64.
    if (text.isEmpty() || text.size() > 15)
        return std::nullopt;
    qint64 value = 0;
    for (char c : text) {
        const std::optional<int> digit = hexDigit(c);
        if (!digit)
            return std::nullopt;
        value = value * 16 + *digit;
    }
    return value;
}

// "<= Recv data, 251 bytes (0xfb)": the count, else nothing.
std::optional<qint64> blockSize(const QByteArray& line)
{
    static const QByteArray prefix("<= Recv data, ");
    if (!line.startsWith(prefix))
        return std::nullopt;
    const qsizetype open = line.indexOf("(0x");
    if (open < 0 || !line.endsWith(')'))
        return std::nullopt;
    // Skips the three characters of "(0x" and drops the closing bracket: "(0xfb)" leaves "fb",
    // which is 251.
    return hexNumber(QByteArrayView(line).sliced(open + 3, line.size() - open - 4));
}

// One dump line, "0010: 2d 72 ... -rw" (the offset grows past four digits
// in large blocks): its bytes, when it starts at the expected offset.
std::optional<QByteArray> dumpLine(const QByteArray& line, qint64 offset, qint64 wanted)
{
    const qsizetype colon = line.indexOf(": ");
    if (colon < 4 || hexNumber(QByteArrayView(line).first(colon)) != offset)
        return std::nullopt;
    QByteArray bytes;
    // The last line may be short: of 251 bytes, the line at offset 240 holds 11, and the text
    // column after them is not read.
    const qint64 count = std::min<qint64>(kBytesPerLine, wanted);
    for (qint64 i = 0; i < count; ++i) {
        const qsizetype at = colon + 2 + i * 3;
        if (line.size() < at + 3 || line.at(at + 2) != ' ')
            return std::nullopt;
        const std::optional<int> high = hexDigit(line.at(at));
        const std::optional<int> low = hexDigit(line.at(at + 1));
        if (!high || !low)
            return std::nullopt;
        bytes.append(char(*high << 4 | *low));
    }
    return bytes;
}

}  // namespace

QByteArray CurlTrace::receivedData(const QByteArray& trace)
{
    const QList<QByteArray> lines = trace.split('\n');
    QByteArray data;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<qint64> size = blockSize(lines.at(i));
        if (!size)
            continue;
        QByteArray block;
        // Moving the outer index in here consumes the dump lines, so they are not searched for
        // headers; running out of lines counts as a bad line.
        for (qint64 offset = 0; offset < *size; offset += kBytesPerLine) {
            const std::optional<QByteArray> bytes
                = ++i < lines.size() ? dumpLine(lines.at(i), offset, *size - offset) : std::nullopt;
            if (!bytes)
                return data;
            block += *bytes;
        }
        data += block;
    }
    return data;
}
