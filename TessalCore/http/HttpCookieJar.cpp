/*
 * Keeps cookies from responses and picks those that fit a request. store() parses each field
 * through storeOne(), drops what has expired and then evicts the oldest beyond the limit;
 * cookieHeader() drops expired cookies again before it matches host, path and scheme. Both hold
 * the mutex while they use the list, and storeOne() and dropExpired() rely on their caller holding
 * it. A field that cannot be used is ignored without an error.
 */
#include "TessalCore/http/HttpCookieJar.h"

#include "TessalCore/http/HttpDate.h"

#include <QUrl>

#include <algorithm>
#include <optional>

namespace {

// The result is a view into the caller's bytes and must be copied to outlive them.
QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
        text.chop(1);
    return text;
}

bool hasControl(QByteArrayView text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = uchar(c);
        // Compared as uchar, bytes from 0x80 up are not taken for control characters, as negative
        // char values would be.
        return (byte < 0x20 && byte != '\t') || byte == 0x7f;
    });
}

// A host name is never all digits and dots; an IPv6 address alone has colons.
bool isIpAddress(const QByteArray& host)
{
    return host.contains(':')
        || std::all_of(host.begin(), host.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
}

// RFC 6265 5.1.3.
bool domainMatches(const QByteArray& host, const QByteArray& domain)
{
    if (host == domain)
        return true;
    return host.endsWith(domain) && host.size() > domain.size()
        && host.at(host.size() - domain.size() - 1) == '.' && !isIpAddress(host);
}

// RFC 6265 5.1.4.
QByteArray defaultPath(const QUrl& url)
{
    const QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    if (!path.startsWith('/'))
        return QByteArrayLiteral("/");
    const qsizetype slash = path.lastIndexOf('/');
    // "/a/b/c" gives "/a/b", while "/a" has its last slash at 0 and gives "/".
    return slash <= 0 ? QByteArrayLiteral("/") : path.left(slash);
}

bool pathMatches(const QByteArray& requestPath, const QByteArray& cookiePath)
{
    if (requestPath == cookiePath)
        return true;
    // The index is in range, because a prefix that is not equal must be shorter. "/docs" fits
    // "/docs/x" but not "/docsearch".
    return requestPath.startsWith(cookiePath)
        && (cookiePath.endsWith('/') || requestPath.at(cookiePath.size()) == '/');
}

QByteArray canonicalHost(const QUrl& url)
{
    return url.host(QUrl::FullyEncoded).toLower().toLatin1();
}

}  // namespace

HttpCookieJar::HttpCookieJar(std::function<QDateTime()> now)
    : m_now(now ? std::move(now) : [] { return QDateTime::currentDateTimeUtc(); })
{
}

void HttpCookieJar::store(const QUrl& url, const QList<QByteArray>& setCookieFields)
{
    if (setCookieFields.isEmpty())
        return;
    const QByteArray host = canonicalHost(url);
    if (host.isEmpty())
        return;
    const QDateTime now = m_now();
    const std::lock_guard lock(m_mutex);
    for (const QByteArray& field : setCookieFields)
        storeOne(url, host, field, now);
    // Expired cookies go first, so that they do not cost a live one its place.
    dropExpired(now);
    while (m_cookies.size() > size_t(maxCookies)) {
        const auto oldest
            = std::min_element(m_cookies.begin(), m_cookies.end(),
                               [](const Cookie& a, const Cookie& b) { return a.created < b.created; });
        m_cookies.erase(oldest);
    }
}

// RFC 6265 5.2 and 5.3.
void HttpCookieJar::storeOne(const QUrl& url, const QByteArray& host, QByteArrayView field,
                             const QDateTime& now)
{
    if (hasControl(field) || field.size() > maxCookieBytes)
        return;
    const qsizetype semicolon = field.indexOf(';');
    const QByteArrayView pair = semicolon < 0 ? field : field.first(semicolon);
    // Splits at the first equals sign, so "a=b=c" has the name "a" and the value "b=c".
    const qsizetype equals = pair.indexOf('=');
    if (equals < 0)
        return;
    Cookie cookie;
    cookie.name = trimmed(pair.first(equals)).toByteArray();
    cookie.value = trimmed(pair.sliced(equals + 1)).toByteArray();
    if (cookie.name.isEmpty())
        return;
    QByteArray domain;
    std::optional<QDateTime> maxAgeExpiry;
    QDateTime expires;
    QByteArrayView attributes = semicolon < 0 ? QByteArrayView() : field.sliced(semicolon + 1);
    while (!attributes.isEmpty()) {
        const qsizetype next = attributes.indexOf(';');
        const QByteArrayView attribute = next < 0 ? attributes : attributes.first(next);
        attributes = next < 0 ? QByteArrayView() : attributes.sliced(next + 1);
        const qsizetype split = attribute.indexOf('=');
        const QByteArray name
            = trimmed(split < 0 ? attribute : attribute.first(split)).toByteArray().toLower();
        const QByteArrayView value = split < 0 ? QByteArrayView() : trimmed(attribute.sliced(split + 1));
        if (name == "expires") {
            if (const auto date = HttpDate::parse(value, now))
                expires = *date;
        } else if (name == "max-age") {
            // Anything but digits with an optional leading minus leaves the attribute without
            // effect. Zero and negative values give 1970, which is already past. Twenty nines do
            // not fit a qint64 and give 2^40 seconds, over 34,000 years.
            const QByteArray digits = value.toByteArray();
            const bool negative = digits.startsWith('-');
            bool ok = !digits.isEmpty() && digits != "-"
                && std::all_of(digits.begin() + (negative ? 1 : 0), digits.end(),
                               [](char c) { return c >= '0' && c <= '9'; });
            if (ok) {
                const qint64 seconds = digits.toLongLong(&ok);
                // A number too large to read lasts as long as any.
                maxAgeExpiry = negative || (ok && seconds <= 0) ? QDateTime::fromSecsSinceEpoch(0, Qt::UTC)
                                                                : now.addSecs(ok ? seconds : qint64(1) << 40);
            }
        } else if (name == "domain") {
            QByteArray text = value.toByteArray().toLower();
            if (text.startsWith('.'))
                text.remove(0, 1);
            if (!text.isEmpty())
                domain = text;
        } else if (name == "path") {
            if (value.startsWith('/'))
                cookie.path = value.toByteArray();
        } else if (name == "secure") {
            cookie.secureOnly = true;
        }
    }
    // Max-Age wins over Expires, whichever comes first in the field. An expiry that stays invalid
    // means no end date, and dropExpired() leaves such a cookie alone.
    cookie.expiry = maxAgeExpiry ? *maxAgeExpiry : expires;
    if (!domain.isEmpty()) {
        // A host may name itself or a domain above it; for any other domain the whole cookie is
        // refused.
        if (!domainMatches(host, domain))
            return;
        // A top-level domain would hand the cookie to every site under it.
        if (!domain.contains('.') && domain != host)
            return;
        // A single label is kept to the host itself, as a public suffix would be.
        cookie.hostOnly = !domain.contains('.');
        cookie.domain = domain;
    } else {
        cookie.domain = host;
    }
    if (cookie.path.isEmpty())
        cookie.path = defaultPath(url);
    cookie.created = m_nextCreated++;
    const auto same = std::find_if(m_cookies.begin(), m_cookies.end(), [&](const Cookie& kept) {
        return kept.name == cookie.name && kept.domain == cookie.domain && kept.path == cookie.path;
    });
    if (same != m_cookies.end()) {
        // An update keeps the first creation number, so the cookie holds its place in the header's
        // order and its turn for eviction.
        cookie.created = same->created;
        m_cookies.erase(same);
    }
    // A cookie that arrives already expired is not stored, yet the one it replaces is gone by now:
    // this is how a server deletes a cookie.
    if (!cookie.expiry.isValid() || cookie.expiry > now)
        m_cookies.push_back(std::move(cookie));
}

void HttpCookieJar::dropExpired(const QDateTime& now)
{
    std::erase_if(m_cookies,
                  [&now](const Cookie& cookie) { return cookie.expiry.isValid() && cookie.expiry <= now; });
}

// RFC 6265 5.4.
QByteArray HttpCookieJar::cookieHeader(const QUrl& url)
{
    const QByteArray host = canonicalHost(url);
    QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    if (path.isEmpty())
        path = QByteArrayLiteral("/");
    const bool secure = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const std::lock_guard lock(m_mutex);
    dropExpired(m_now());
    // These pointers stay valid because the lock is held and the list does not change after
    // dropExpired().
    std::vector<const Cookie*> chosen;
    for (const Cookie& cookie : m_cookies) {
        const bool hostFits = cookie.hostOnly ? host == cookie.domain : domainMatches(host, cookie.domain);
        if (hostFits && pathMatches(path, cookie.path) && (secure || !cookie.secureOnly))
            chosen.push_back(&cookie);
    }
    // Longer paths go first, so a cookie for "/docs/api" precedes one for "/docs"; equal lengths
    // go by creation, oldest first.
    std::stable_sort(chosen.begin(), chosen.end(), [](const Cookie* a, const Cookie* b) {
        return a->path.size() != b->path.size() ? a->path.size() > b->path.size() : a->created < b->created;
    });
    QByteArray header;
    for (const Cookie* cookie : chosen) {
        if (!header.isEmpty())
            header += "; ";
        header += cookie->name + '=' + cookie->value;
    }
    return header;
}
