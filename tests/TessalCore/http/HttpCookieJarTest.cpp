/*
 * Feeds Set-Cookie values into an HttpCookieJar with store() and checks the Cookie header that
 * cookieHeader() builds for a later request. The table covers the matching of host, domain, path
 * and scheme, the order of the cookies, and values that remove a cookie or are ignored, with a new
 * jar for each case. Two further tests fill one jar step by step: one moves an injected clock to
 * watch cookies expire, the other stores more cookies than the limit.
 */
#include "TessalCore/http/HttpCookieJar.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Cookies set by responses from one URL, and what a request to another URL carries.
struct CookieCase
{
    // Printed when a case fails. The test name uses only the index, because test names must not
    // contain the blanks and commas found here.
    const char* story;
    const char* from;
    // One element for each Set-Cookie field, stored in this order; the order counts for replacing
    // and for age.
    QList<QByteArray> set;
    const char* to;
    // Empty when the request must carry no cookie at all.
    QByteArray expected;
};

class HttpCookieJarMatching : public ::testing::TestWithParam<CookieCase>
{
};

TEST_P(HttpCookieJarMatching, SendsBackOnlyTheCookiesThatMatchTheRequest)
{
    const CookieCase& c = GetParam();
    HttpCookieJar jar;
    jar.store(QUrl(QString::fromLatin1(c.from)), c.set);
    EXPECT_EQ(jar.cookieHeader(QUrl(QString::fromLatin1(c.to))), c.expected) << c.story;
}

// Some cases worked out. Domain=.Example.COM loses its dot and its case and then covers
// deep.a.example.com, but badexample.com only ends in the same letters and has no dot before them.
// A cookie set from /docs/page without a Path gets /docs, so /docs/other matches and / does not.
// For /docs/x the cookie with Path=/docs comes first, then a before c by age. Storing a=3 over a=1
// keeps the old place, hence "a=3; b=2" and not "b=2; a=3".
INSTANTIATE_TEST_SUITE_P(
    Rfc6265, HttpCookieJarMatching,
    ::testing::Values(
        CookieCase{"same host, other port",
                   "http://a.example.com:8080/",
                   {"s=1"},
                   "http://a.example.com:9090/x",
                   "s=1"},
        CookieCase{
            "host-only stays off subdomains", "http://example.com/", {"s=1"}, "http://www.example.com/", ""},
        CookieCase{"attributes and blanks are not the value",
                   "http://h.test/",
                   {" s = v 1 ; Path=/; HttpOnly"},
                   "http://h.test/",
                   "s=v 1"},
        CookieCase{"domain reaches subdomains",
                   "http://www.example.com/",
                   {"s=1; Domain=.Example.COM"},
                   "http://deep.a.example.com/",
                   "s=1"},
        CookieCase{"domain is not a bare suffix",
                   "http://www.example.com/",
                   {"s=1; Domain=example.com"},
                   "http://badexample.com/",
                   ""},
        CookieCase{"a domain the host is not in drops it",
                   "http://a.example.com/",
                   {"s=1; Domain=other.com"},
                   "http://other.com/",
                   ""},
        CookieCase{
            "a top-level domain drops it", "http://a.example.com/", {"s=1; Domain=com"}, "http://b.com/", ""},
        CookieCase{"an address is matched whole",
                   "http://127.0.0.1/",
                   {"s=1; Domain=0.0.1"},
                   "http://127.0.0.1/",
                   ""},
        CookieCase{"an address as its own domain",
                   "http://127.0.0.1:1/",
                   {"s=1; Domain=127.0.0.1"},
                   "http://127.0.0.1:2/",
                   "s=1"},
        CookieCase{"default path is the folder of the URL",
                   "http://h.test/docs/page",
                   {"s=1"},
                   "http://h.test/docs/other",
                   "s=1"},
        CookieCase{
            "default path leaves the parent out", "http://h.test/docs/page", {"s=1"}, "http://h.test/", ""},
        CookieCase{"path matches at a slash",
                   "http://h.test/",
                   {"s=1; Path=/docs"},
                   "http://h.test/docs/web",
                   "s=1"},
        CookieCase{"path does not match a longer name",
                   "http://h.test/",
                   {"s=1; Path=/docs"},
                   "http://h.test/docsx",
                   ""},
        CookieCase{"secure stays off plain http", "https://h.test/", {"s=1; Secure"}, "http://h.test/", ""},
        CookieCase{"secure goes over https", "https://h.test/", {"s=1; Secure"}, "https://h.test/", "s=1"},
        CookieCase{"longer paths first, then older first",
                   "http://h.test/",
                   {"a=1", "b=2; Path=/docs", "c=3"},
                   "http://h.test/docs/x",
                   "b=2; a=1; c=3"},
        CookieCase{"the same name, domain and path replaces",
                   "http://h.test/",
                   {"a=1", "b=2", "a=3"},
                   "http://h.test/",
                   "a=3; b=2"},
        CookieCase{"Max-Age=0 removes", "http://h.test/", {"a=1", "a=1; Max-Age=0"}, "http://h.test/", ""},
        CookieCase{"a past Expires removes",
                   "http://h.test/",
                   {"a=1", "a=x; Expires=Sun, 06 Nov 1994 08:49:37 GMT"},
                   "http://h.test/",
                   ""},
        CookieCase{"Max-Age wins over Expires",
                   "http://h.test/",
                   {"a=1; Expires=Sun, 06 Nov 1994 08:49:37 GMT; Max-Age=600"},
                   "http://h.test/",
                   "a=1"},
        CookieCase{"an unreadable Max-Age is ignored",
                   "http://h.test/",
                   {"a=1; Max-Age=1x"},
                   "http://h.test/",
                   "a=1"},
        CookieCase{"no name-value pair, no name or a control character: ignored",
                   "http://h.test/",
                   {"novalue", "=v", QByteArray("c=1\x01"), QByteArray("d=1\r\nX: y")},
                   "http://h.test/",
                   ""},
        CookieCase{
            "too long: ignored", "http://h.test/", {"a=" + QByteArray(5000, 'x')}, "http://h.test/", ""}),
    [](const ::testing::TestParamInfo<CookieCase>& info) { return "case" + std::to_string(info.index); });

TEST(HttpCookieJar, ACookieGoesWhenItsTimeIsUp)
{
    QDateTime now = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    // The jar asks this function for the time, and the capture by reference lets the test move the
    // clock by changing now.
    HttpCookieJar jar([&now] { return now; });
    const QUrl url(QStringLiteral("http://h.test/"));
    // From 12:00:00, short ends at 12:01:00 and dated at 13:00:00; session has no end and outlasts
    // both.
    jar.store(url, {"short=1; Max-Age=60", "dated=2; Expires=Thu, 01 Jan 2026 13:00:00 GMT", "session=3"});
    EXPECT_EQ(jar.cookieHeader(url), "short=1; dated=2; session=3");
    // 12:01:01, one second past the end of short.
    now = now.addSecs(61);
    EXPECT_EQ(jar.cookieHeader(url), "dated=2; session=3");
    // 13:01:01, past the end of dated as well.
    now = now.addSecs(3600);
    EXPECT_EQ(jar.cookieHeader(url), "session=3");
}

TEST(HttpCookieJar, KeepsAtMostItsLimitDroppingTheOldest)
{
    HttpCookieJar jar;
    const QUrl url(QStringLiteral("http://h.test/"));
    // Each name is new, so nothing is replaced and the last five cookies each push out an old one.
    for (int i = 0; i < HttpCookieJar::maxCookies + 5; ++i)
        jar.store(url, {"c" + QByteArray::number(i) + "=1"});
    const QByteArray header = jar.cookieHeader(url);
    // Cookies are joined by semicolons, so there is one more cookie than there are semicolons.
    EXPECT_EQ(header.count(';') + 1, HttpCookieJar::maxCookies);
    // c0 to c4 are gone. All share one path, so the oldest one left, c5, leads the header.
    EXPECT_TRUE(header.startsWith("c5=1; ")) << header.left(40).toStdString();
}

}  // namespace
