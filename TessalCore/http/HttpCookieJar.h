#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>

#include <functional>
#include <mutex>
#include <vector>

class QUrl;

// Cookies kept in memory as RFC 6265 says: what Set-Cookie fields of
// responses store, and which of them a request carries back in its Cookie
// field (domain, host-only, path, Secure and expiry matched; longer paths
// first). A Domain attribute the host does not domain-match, or one of a
// single label (a top-level domain; there is no public-suffix list) unless
// it is the host itself, drops the cookie; a cookie with a control character
// or above 4096 bytes is dropped; past 3000 cookies the oldest go.
// Thread-safe.
class HttpCookieJar
{
public:
    // now: the clock of expiry; the current UTC time when empty.
    explicit HttpCookieJar(std::function<QDateTime()> now = {});

    // Keeps the cookies that the Set-Cookie field values of a response from url set.
    void store(const QUrl& url, const QList<QByteArray>& setCookieFields);
    // The Cookie field value for a request to url; empty when no cookie matches.
    QByteArray cookieHeader(const QUrl& url);

    static constexpr qsizetype maxCookieBytes = 4096;
    static constexpr int maxCookies = 3000;

private:
    struct Cookie
    {
        QByteArray name;
        QByteArray value;
        QByteArray domain;
        QByteArray path;
        // Absent (invalid): the cookie lasts while the jar does.
        QDateTime expiry;
        quint64 created = 0;
        bool hostOnly = true;
        bool secureOnly = false;
    };

    void storeOne(const QUrl& url, const QByteArray& host, QByteArrayView field, const QDateTime& now);
    void dropExpired(const QDateTime& now);

    const std::function<QDateTime()> m_now;
    std::mutex m_mutex;
    std::vector<Cookie> m_cookies;
    quint64 m_nextCreated = 0;
};
