/*
 * Reads a WebDAV multistatus body and returns one FileItem for each response whose href lies under
 * the base URL. The body goes to the XML reader in pieces; the elements of a response fill a
 * Values, and its end tag turns that into an item through Address, which maps an href to a
 * provider path. Hrefs that do not map are left out silently, while malformed XML and exceeded
 * size limits throw.
 */
#include "tests/TessalCore/webdav/ReferenceMultistatusParser.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/http/HttpDate.h"
#include "TessalCore/http/HttpOrigin.h"
#include "TessalCore/http/HttpReplyLimit.h"
#include "TessalCore/http/SafeXmlReader.h"

#include <QUrl>

#include <optional>

namespace test {

namespace {

// The size limits are checked before a piece is parsed, so at most this much is looked at beyond a
// limit.
constexpr qsizetype kPieceBytes = 64 * 1024;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Gives a path one leading slash, no doubled ones and none at the end, except for the root:
// "a//b/" becomes "/a/b", and an empty path becomes "/".
QString tidy(QString path)
{
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    QString out;
    out.reserve(path.size());
    for (const QChar c : std::as_const(path)) {
        if (c == QLatin1Char('/') && out.endsWith(QLatin1Char('/')))
            continue;
        out += c;
    }
    if (out.size() > 1 && out.endsWith(QLatin1Char('/')))
        out.chop(1);
    return out;
}

bool hasDotSegment(const QString& path)
{
    // Whole segments are compared, so names such as "..." or ".hidden" pass.
    for (const QStringView segment : QStringView(path).split(QLatin1Char('/'))) {
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            return true;
    }
    return false;
}

bool isUnreserved(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

// Slashes stay as they are, because the input is a whole path and not a single name.
QByteArray percentEncode(const QByteArray& bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const char c : bytes) {
        if (isUnreserved(c) || c == '/') {
            out += c;
        } else {
            // char may be signed; without the cast a byte such as 0xE9 would give a negative index
            // into the digits.
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}

// Undoes percent escapes, giving nothing when one is cut short or has a character that is not a
// hex digit. "%41" gives 4 * 16 + 1 = 65, the letter A.
std::optional<QString> decode(QByteArrayView encoded)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            bytes += encoded[i];
            continue;
        }
        if (i + 2 >= encoded.size())
            return std::nullopt;
        const int high = hexValue(encoded[i + 1]);
        const int low = hexValue(encoded[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += char(high * 16 + low);
        i += 2;
    }
    // Decoded as text once all bytes are together, since one character can span several escapes.
    return PathCodec::decode(bytes);
}

struct Address
{
    HttpOrigin origin;
    // The base path in percent-encoded form, put before a relative href so that both parts are
    // decoded together later.
    QByteArray encodedBasePath;
    // Empty for the root; otherwise it starts with a slash and does not end with one.
    QString basePath;

    // Maps an href to a path below the base, or to nothing. With the base "/dav", "/dav/a%20b"
    // gives "/a b", "/dav/" gives "/", and "/other" gives nothing.
    std::optional<QString> providerPath(const QString& href) const
    {
        const QString text = href.trimmed();
        QByteArray encodedPath;
        if (text.startsWith(QLatin1Char('/'))) {
            encodedPath = text.toUtf8();
        } else {
            const QUrl full(text, QUrl::StrictMode);
            if (full.isRelative()) {
                encodedPath = encodedBasePath + '/' + text.toUtf8();
            } else {
                // An absolute href counts only for the same origin as the base URL.
                if (HttpOrigin::fromUrl(full) != origin)
                    return std::nullopt;
                encodedPath = full.path(QUrl::FullyEncoded).toLatin1();
            }
        }
        // The query and fragment are cut before decoding, so an escaped "%3F" or "%23" stays part
        // of the name.
        const qsizetype end = encodedPath.indexOf('?');
        if (end >= 0)
            encodedPath.truncate(end);
        const qsizetype fragment = encodedPath.indexOf('#');
        if (fragment >= 0)
            encodedPath.truncate(fragment);
        const std::optional<QString> decoded = decode(encodedPath);
        // Checked after decoding, so that "%2E%2E" is refused just like "..".
        if (!decoded || hasDotSegment(*decoded))
            return std::nullopt;
        const QString path = tidy(*decoded);
        if (basePath.isEmpty())
            return path;
        if (path == basePath)
            return QStringLiteral("/");
        // The added slash keeps "/davx/file" from passing as a child of "/dav".
        if (!path.startsWith(basePath + QLatin1Char('/')))
            return std::nullopt;
        return path.mid(basePath.size());
    }
};

// The URL must have an origin and well-formed escapes, as both results are dereferenced without a
// check.
Address addressOf(const QString& url)
{
    const QUrl parsed(url);
    Address address{*HttpOrigin::fromUrl(parsed), {}, {}};
    address.basePath = tidy(*decode(parsed.path(QUrl::FullyEncoded).toLatin1()));
    // An empty base lets providerPath return the path as it is; a "/" kept here would make it look
    // for paths starting with "//".
    if (address.basePath == QLatin1String("/"))
        address.basePath.clear();
    address.encodedBasePath = percentEncode(PathCodec::encode(address.basePath));
    return address;
}

QString lastComponent(const QString& path)
{
    return path == QLatin1String("/") ? QString() : path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// True for empty text, so the caller has to rule that out itself. Digits of other scripts do not
// count.
bool allDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// In the form, "d" stands for one ASCII digit and any other character for itself, so "+dd:dd"
// accepts "+02:00" but not "+2:00".
bool hasForm(QStringView text, QStringView form)
{
    if (text.size() != form.size())
        return false;
    for (qsizetype i = 0; i < form.size(); ++i) {
        if (form[i] == u'd' ? !(text[i] >= u'0' && text[i] <= u'9') : text[i] != form[i])
            return false;
    }
    return true;
}

// Accepts an optional sign and digits with blanks around them: " +12 " gives 12. A lone sign,
// inner blanks or a value too large for 64 bits give nothing.
std::optional<qint64> contentLength(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    const qsizetype digits = !trimmed.isEmpty() && (trimmed[0] == u'+' || trimmed[0] == u'-') ? 1 : 0;
    if (trimmed.size() == digits || !allDigits(trimmed.mid(digits)))
        return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Takes an ISO date only with a fraction and a zone, such as "2024-01-02T03:04:05.5Z". Without the
// fraction there is no result, and the item's creation date falls back to other values.
std::optional<QDateTime> creationDate(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.size() < 21 || !hasForm(trimmed.left(20), u"dddd-dd-ddTdd:dd:dd."))
        return std::nullopt;
    // The fixed part with its dot fills indexes 0 to 19, so the fraction starts at 20; if the scan
    // has not moved from there, it had no digits.
    qsizetype end = 20;
    while (end < trimmed.size() && trimmed[end].isDigit() && trimmed[end].unicode() < 128)
        ++end;
    const QStringView zone = trimmed.mid(end);
    if (end == 20 || !(zone == u"Z" || hasForm(zone, u"+dd:dd") || hasForm(zone, u"-dd:dd")))
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(trimmed.toString(), Qt::ISODateWithMs);
    // The form alone lets a month 13 through; the validity check rejects it.
    return date.isValid() ? std::optional<QDateTime>(date.toUTC()) : std::nullopt;
}

// Gathers what one response said. A property that is absent or unreadable stays empty, and entryOf
// then picks the fallback.
struct Values
{
    std::optional<QString> href;
    std::optional<qint64> contentLength;
    std::optional<QDateTime> lastModified;
    std::optional<QDateTime> creationDate;
    bool isCollection = false;
};

}  // namespace

std::vector<FileItem> referenceMultistatus(const QByteArray& body, const QString& baseUrl,
                                           const QDateTime& now)
{
    const Address address = addressOf(baseUrl);
    SafeXmlReader xmlReader;
    QXmlStreamReader& xml = xmlReader.reader();
    std::vector<FileItem> items;
    Values values;
    QString text;
    qsizetype received = 0;
    // Counts bytes since the last angle bracket. It lives outside the loop over pieces, so a run
    // that crosses a boundary is counted in full.
    qsizetype run = 0;
    bool ended = false;
    // The href must be set, which the caller checks. Nothing is returned for an href outside the
    // base.
    const auto entryOf = [&](const Values& v) -> std::optional<FileItem> {
        const std::optional<QString> path = address.providerPath(*v.href);
        if (!path)
            return std::nullopt;
        FileItem item;
        item.setName(lastComponent(*path));
        item.setPath(*path);
        // A trailing slash on the href marks a folder even when no collection element was sent.
        item.setDirectory(v.isCollection || v.href->endsWith(QLatin1Char('/')));
        item.setSize(v.contentLength.value_or(0));
        item.setModificationDate(v.lastModified.value_or(now));
        // Falls back first to the modification date and then to the time passed in.
        item.setCreationDate(v.creationDate.value_or(v.lastModified.value_or(now)));
        item.setPosixPermissions(0644);
        return item;
    };
    for (qsizetype at = 0; at < body.size(); at += kPieceBytes) {
        const QByteArray piece = body.mid(at, kPieceBytes);
        // A reader that has run out of data also reports an error, but a waiting one goes on with
        // the next piece. Any other error ends the loop.
        if (ended || (xmlReader.hasError() && !xmlReader.isWaiting()))
            break;
        received += piece.size();
        if (received > HttpReplyLimit::streamedMultistatus)
            throw HttpReplyLimit::exceeded();
        for (const char c : piece) {
            if (c == '<' || c == '>')
                run = 0;
            else if (++run > HttpReplyLimit::xmlRun)
                throw HttpReplyLimit::exceeded();
        }
        xmlReader.addData(piece);
        for (;;) {
            const QXmlStreamReader::TokenType token = xmlReader.readNext();
            // Either the piece is used up or the XML is malformed; the check at the top of the
            // outer loop tells the two apart.
            if (xml.hasError())
                break;
            if (token == QXmlStreamReader::EndDocument) {
                ended = true;
                break;
            }
            if (token == QXmlStreamReader::StartElement) {
                // Cleared at each start tag, so at the end tag of an element without children the
                // text is just its own.
                text.clear();
                const QStringView name = xml.name();
                // Names are compared without their namespace prefix, so "D:response" and
                // "response" are alike. The reset keeps values from leaking into the next entry.
                if (name == QLatin1String("response"))
                    values = {};
                else if (name == QLatin1String("collection"))
                    values.isCollection = true;
            } else if (token == QXmlStreamReader::Characters) {
                // Appended, since text split between two pieces arrives as several tokens. Its
                // total length is limited as well.
                text += xml.text();
                if (text.size() > HttpReplyLimit::xmlRun)
                    throw HttpReplyLimit::exceeded();
            } else if (token == QXmlStreamReader::EndElement) {
                const QStringView name = xml.name();
                if (name == QLatin1String("href")) {
                    values.href = text.trimmed();
                } else if (name == QLatin1String("getcontentlength")) {
                    values.contentLength = contentLength(text);
                } else if (name == QLatin1String("getlastmodified")) {
                    values.lastModified = HttpDate::parse(text.trimmed().toLatin1(), now);
                } else if (name == QLatin1String("creationdate")) {
                    values.creationDate = creationDate(text);
                } else if (name == QLatin1String("response") && values.href) {
                    if (std::optional<FileItem> item = entryOf(values))
                        items.push_back(std::move(*item));
                }
            }
        }
    }
    // An empty body never enters the loop and sets no error; raising one here makes it fail below
    // like any other truncated document.
    if (!ended && !xmlReader.hasError())
        xml.raiseError(QStringLiteral("Premature end of document."));
    // Also reached when the reader is still waiting for data, so a body cut off midway throws and
    // the items read so far are not returned.
    if (xmlReader.hasError())
        throw TessalError::unknown(
            PlatformError{QStringLiteral("WebDAV"),
                          -1,
                          QStringLiteral("%1 (line %2)").arg(xml.errorString()).arg(xml.lineNumber()),
                          {}});
    return items;
}

}  // namespace test
