/*
 * Translates between provider paths and the addresses a WebDAV server uses. parse fixes the origin
 * and the base path once, the latter both decoded and encoded. url then appends an encoded path to
 * the encoded base, and providerPath goes the other way: it brings an href to encoded bytes,
 * decodes them, and strips the decoded base. Both directions tidy slashes the same way, so a path
 * and the href naming it compare equal.
 */
#include "TessalCore/webdav/WebDAVAddress.h"

#include "TessalCore/core/PathCodec.h"

#include <QVarLengthArray>

namespace {

bool isUnreserved(char c)
{
    // Bytes of 0x80 and above fall outside all these ranges whether char is signed or not, so they
    // get escaped.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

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

// Runs of "/" cut to one and the trailing "/" removed, "/" itself kept.
QString tidy(QString path)
{
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    // Most paths need no change and are returned without building a second string.
    const bool clean
        = !path.contains(QLatin1String("//")) && (path.size() == 1 || !path.endsWith(QLatin1Char('/')));
    if (clean)
        return path;
    QString out;
    out.reserve(path.size());
    for (const QChar c : std::as_const(path)) {
        if (c == QLatin1Char('/') && out.endsWith(QLatin1Char('/')))
            continue;
        out += c;
    }
    // The length test keeps the root: "///" becomes "/", while "/a//b/" becomes "/a/b".
    if (out.size() > 1 && out.endsWith(QLatin1Char('/')))
        out.chop(1);
    return out;
}

bool hasDotSegment(QStringView path)
{
    // Whole segments are compared, so a name such as "..a" passes. The loop also runs when start
    // equals the size, which covers the empty segment after a trailing slash, and ends once start
    // is past it.
    qsizetype start = 0;
    while (start <= path.size()) {
        qsizetype end = path.indexOf(QLatin1Char('/'), start);
        if (end < 0)
            end = path.size();
        const QStringView segment = path.mid(start, end - start);
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            return true;
        start = end + 1;
    }
    return false;
}

// Room for the bytes of a usual href without an allocation: a listing
// decodes thousands of them.
using HrefBytes = QVarLengthArray<char, 512>;

void appendHrefBytes(HrefBytes& out, QByteArrayView bytes)
{
    out.append(bytes.data(), bytes.size());
}

// An href's path as its bytes, cut before any query or fragment; UTF-8
// where it is not ASCII.
void appendEncodedBytes(HrefBytes& out, QStringView text)
{
    // The cut is made while the text is still encoded, so an escaped question mark stays part of a
    // name: "/a%3Fb?x" is cut to "/a%3Fb".
    const qsizetype query = text.indexOf(QLatin1Char('?'));
    const qsizetype fragment = text.indexOf(QLatin1Char('#'));
    qsizetype end = text.size();
    if (query >= 0)
        end = query;
    if (fragment >= 0)
        end = std::min(end, fragment);
    const QStringView path = text.left(end);
    const bool ascii = std::all_of(path.begin(), path.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii) {
        appendHrefBytes(out, path.toUtf8());
        return;
    }
    // After the ASCII test one character is exactly one byte, so the buffer is grown once and
    // filled in place behind what it already holds.
    const qsizetype at = out.size();
    out.resize(at + path.size());
    char* written = out.data() + at;
    for (const QChar c : path)
        *written++ = char(c.unicode());
}

bool percentDecodeHref(QByteArrayView encoded, HrefBytes& bytes)
{
    // Decoding never lengthens the text, so the encoded size is enough room.
    bytes.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            bytes.append(encoded[i]);
            continue;
        }
        // An escape needs two more characters; "%4" at the end is refused before anything is read
        // past it.
        if (i + 2 >= encoded.size())
            return false;
        const int high = hexValue(encoded[i + 1]);
        const int low = hexValue(encoded[i + 2]);
        if (high < 0 || low < 0)
            return false;
        // For "%C3" this is 12 * 16 + 3 = 195, the byte 0xC3.
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    return true;
}

}  // namespace

std::optional<WebDAVAddress> WebDAVAddress::parse(const QString& url)
{
    const QUrl parsed(url);
    const std::optional<HttpOrigin> origin = HttpOrigin::fromUrl(parsed);
    if (!parsed.isValid() || parsed.host().isEmpty() || !origin)
        return std::nullopt;
    // The fully encoded path is plain ASCII, so Latin-1 loses nothing. A broken escape in it
    // refuses the whole address.
    const std::optional<QString> basePath = decode(parsed.path(QUrl::FullyEncoded).toLatin1());
    if (!basePath)
        return std::nullopt;
    WebDAVAddress address;
    address.m_origin = *origin;
    // User info is removed along with path and query, so no request address built from this base
    // carries credentials.
    address.m_base
        = parsed.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    address.m_basePath = tidy(*basePath);
    // A root base is held as an empty string; otherwise url would put two slashes in front of each
    // path.
    if (address.m_basePath == QLatin1String("/"))
        address.m_basePath.clear();
    // Encoded anew from the decoded form, so differing spellings of one base come out alike:
    // "/a%7Eb" and "/a~b" both give "/a~b".
    address.m_encodedBasePath = percentEncode(PathCodec::encode(address.m_basePath));
    return address;
}

QUrl WebDAVAddress::url(const QString& path) const
{
    QString wanted = path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
    // tidy drops the trailing slash, so it is remembered here and put back, as servers can tell
    // "/a/" from "/a". The root alone needs no mark.
    const bool folder = wanted.size() > 1 && wanted.endsWith(QLatin1Char('/'));
    wanted = tidy(wanted);
    if (folder)
        wanted += QLatin1Char('/');
    const QByteArray target = m_encodedBasePath + percentEncode(PathCodec::encode(wanted));
    // Both halves are already encoded and joined as bytes; parsing them as encoded keeps the
    // percent signs from being escaped a second time.
    return QUrl::fromEncoded(m_base.toEncoded() + target, QUrl::StrictMode);
}

std::optional<QString> WebDAVAddress::providerPath(QStringView href) const
{
    const QStringView text = href.trimmed();
    HrefBytes encodedPath;
    // An href that begins with a slash is handled without building a QUrl, which saves work on
    // long listings.
    if (text.startsWith(QLatin1Char('/'))) {
        appendEncodedBytes(encodedPath, text);
    } else {
        const QUrl full(text.toString(), QUrl::StrictMode);
        if (full.isRelative()) {
            // A relative href is taken to start at the base: with base "/dav", "a.txt" becomes
            // "/dav/a.txt".
            appendHrefBytes(encodedPath, m_encodedBasePath);
            encodedPath.append('/');
            appendEncodedBytes(encodedPath, text);
        } else {
            if (HttpOrigin::fromUrl(full) != m_origin)
                return std::nullopt;
            appendEncodedBytes(encodedPath, full.path(QUrl::FullyEncoded));
        }
    }
    std::optional<QString> decoded = decode(QByteArrayView(encodedPath.data(), encodedPath.size()));
    // The dot test runs on decoded text, so "%2E%2E" is caught as well. It comes before the base
    // is compared, because a later ".." could lead out of a path that begins with the base.
    if (!decoded || hasDotSegment(*decoded))
        return std::nullopt;
    QString path = tidy(std::move(*decoded));
    if (m_basePath.isEmpty())
        return path;
    if (path == m_basePath)
        return QStringLiteral("/");
    // The size test protects the index after it. The slash test keeps "/davx/a" from counting as
    // inside "/dav"; for "/dav/a b" the base is cut and "/a b" remains.
    if (path.size() <= m_basePath.size() || path[m_basePath.size()] != QLatin1Char('/')
        || !path.startsWith(m_basePath))
        return std::nullopt;
    path.remove(0, m_basePath.size());
    return path;
}

QByteArray WebDAVAddress::percentEncode(const QByteArray& bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    QByteArray out;
    // Room for the worst case, in which each byte becomes three.
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        if (isUnreserved(c) || c == '/') {
            out += c;
        } else {
            // A negative char would give a negative index into the digits, so the byte is made
            // unsigned first.
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}

std::optional<QString> WebDAVAddress::decode(QByteArrayView encoded)
{
    // All escapes are turned into bytes before PathCodec sees them, since one character may span
    // several: "%C3%A9" is a single letter in UTF-8.
    HrefBytes bytes;
    if (!percentDecodeHref(encoded, bytes))
        return std::nullopt;
    return PathCodec::decode(QByteArrayView(bytes.data(), bytes.size()));
}
