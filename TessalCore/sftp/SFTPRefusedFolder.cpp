/*
 * Recovers the path that the server resolved from the error text of a refused cd. resolvedPath
 * cuts the quoted part out of its line, unescaped turns the escapes in it back into bytes, and
 * PathCodec makes a string of them. Text that does not fit the expected form gives an empty
 * result.
 */
#include "TessalCore/sftp/SFTPRefusedFolder.h"

#include "TessalCore/core/PathCodec.h"

namespace {

const QByteArray kOpening = "Can't change directory: \"";
const QByteArray kClosing = "\" is not a directory";

bool isOctalDigit(char c)
{
    return c >= '0' && c <= '7';
}

// Works on bytes, since one character may be spread over several escapes: \303\251 becomes C3 A9,
// which is é in UTF-8. A backslash that starts neither form rejects the whole text.
std::optional<QByteArray> unescaped(const QByteArray& text)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            bytes += '\\';
            ++i;
        } else if (i + 3 < text.size() && isOctalDigit(text[i + 1]) && isOctalDigit(text[i + 2])
                   && isOctalDigit(text[i + 3])) {
            bytes += char(((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) | (text[i + 3] - '0'));
            i += 3;
        } else {
            return std::nullopt;
        }
    }
    return bytes;
}

}  // namespace

namespace SFTPRefusedFolder {

std::optional<QString> resolvedPath(const QString& errorText)
{
    const QByteArray text = errorText.toUtf8();
    qsizetype start = text.startsWith(kOpening) ? 0 : text.indexOf("\n" + kOpening);
    if (start < 0)
        return std::nullopt;
    if (start > 0)
        ++start;
    start += kOpening.size();
    // The path may hold the closing words itself; the message ends the
    // line, and the log leaves a line break in a path as it is.
    const qsizetype lineEnd = text.indexOf('\n', start);
    const QByteArray line = text.mid(start, lineEnd < 0 ? -1 : lineEnd - start);
    // The line may still carry the carriage return of a terminal's line end.
    const QByteArray tail = line.endsWith('\r') ? kClosing + '\r' : kClosing;
    if (!line.endsWith(tail))
        return std::nullopt;
    const qsizetype end = start + line.size() - tail.size();
    const std::optional<QByteArray> path = unescaped(text.mid(start, end - start));
    // A resolved path is absolute, and the escape \000 could bring in a zero byte, which no path
    // can hold.
    if (!path || !path->startsWith('/') || path->contains('\0'))
        return std::nullopt;
    return PathCodec::decode(QByteArrayView(*path));
}

}  // namespace SFTPRefusedFolder
