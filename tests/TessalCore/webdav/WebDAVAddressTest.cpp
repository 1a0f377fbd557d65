/*
 * Checks how a WebDAV base address turns provider paths into encoded URLs and back, how a
 * connection record is shown, compared and stored as JSON, and which error a request method and
 * status together become. The URL and status checks are driven by tables of values, where a
 * PrintTo overload names the failing row. Inputs are literals, so no server has to run.
 */
#include "TessalCore/webdav/WebDAVAddress.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/webdav/WebDAVConnectionConfig.h"
#include "TessalCore/webdav/WebDAVStatus.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

struct UrlCase
{
    // Becomes the test's suffix through the lambda at the instantiation, so it has to be unique in
    // the table and made of letters and digits.
    const char* name;
    QString base;
    QString path;
    // Compared with the fully encoded URL, so escapes stand here as they go out, with upper-case
    // hex digits.
    QByteArray url;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// UrlCase; otherwise a failure prints raw bytes.
void PrintTo(const UrlCase& c, std::ostream* os)
{
    *os << c.name;
}

class WebDAVAddressUrl : public ::testing::TestWithParam<UrlCase>
{
};

// Every byte but the unreserved ones and "/" goes as %XX, the base path stays
// in front and no "/" is doubled.
TEST_P(WebDAVAddressUrl, EncodesThePathBelowTheBase)
{
    const UrlCase& c = GetParam();
    const std::optional<WebDAVAddress> address = WebDAVAddress::parse(c.base);
    // Stops the test here when the base is refused, since the lines below dereference the
    // optional.
    ASSERT_TRUE(address);
    const QUrl url = address->url(c.path);
    EXPECT_EQ(url.toEncoded(), c.url);
    // What goes out comes back as the same provider path.
    const QString back = *address->providerPath(QString::fromLatin1(url.toEncoded()));
    // A trailing slash does not survive the way back: "/x/" goes out as ".../dav/x/" and returns
    // as "/x". The size check keeps the root "/" from being chopped to an empty path.
    EXPECT_EQ(back, c.path.size() > 1 && c.path.endsWith(QLatin1Char('/')) ? c.path.chopped(1) : c.path);
}

// "ü" is two UTF-8 bytes and so two escapes, while the lone byte E9, which is not valid UTF-8,
// must still go out as %E9. The base in EncodedBase is already escaped and must not be escaped
// again, which would give "my%2520dav".
INSTANTIATE_TEST_SUITE_P(
    Table, WebDAVAddressUrl,
    ::testing::Values(
        UrlCase{"Root", "https://h.test", "/", "https://h.test/"},
        UrlCase{"BaseWithSlash", "https://h.test/dav/", "/a b", "https://h.test/dav/a%20b"},
        UrlCase{"BaseWithoutSlash", "https://h.test:8443/dav", "/x/", "https://h.test:8443/dav/x/"},
        UrlCase{"Reserved", "http://h.test/", "/#?%+;&=", "http://h.test/%23%3F%25%2B%3B%26%3D"},
        UrlCase{"Unreserved", "http://h.test/", "/-a_b.c~", "http://h.test/-a_b.c~"},
        UrlCase{"NonAscii", "http://h.test/", QStringLiteral("/ü"), "http://h.test/%C3%BC"},
        UrlCase{"NotUtf8", "http://h.test/", PathCodec::decode("/caf\xE9"), "http://h.test/caf%E9"},
        UrlCase{"EncodedBase", "http://h.test/my%20dav/", "/f", "http://h.test/my%20dav/f"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WebDAVAddress, RefusesAddressesThatAreNotHttpWithAHost)
{
    // In order: another scheme, a blank in the host, no scheme, nothing at all, and a scheme
    // without a host.
    for (const char* url : {"ftp://h.test/", "https://bad host/", "h.test/dav", "", "https://"})
        EXPECT_FALSE(WebDAVAddress::parse(QString::fromLatin1(url))) << url;
}

TEST(WebDAVConnectionConfig, ShowsHostAndPathOnly)
{
    // User, password, port, query and fragment must all vanish from the shown text, and "%20" is
    // shown as a blank.
    WebDAVConnectionConfig config{
        QStringLiteral("https://u:p@dav.test:8443/my%20files/?q=1#f"), {}, {}, false};
    EXPECT_EQ(config.displayURL(), QStringLiteral("webdav://dav.test/my files/"));
    // Text that does not parse as an address is shown unchanged.
    config.url = QStringLiteral("not a url");
    EXPECT_EQ(config.displayURL(), config.url);
}

TEST(WebDAVConnectionConfig, ComparesEveryFieldAndTellsAbsentFromEmptyPassword)
{
    const WebDAVConnectionConfig plain{QStringLiteral("https://h"), QStringLiteral("u"), std::nullopt, false};
    WebDAVConnectionConfig other = plain;
    EXPECT_EQ(plain, other);
    other.useDigestAuth = true;
    EXPECT_NE(plain, other);
    other = plain;
    // A null QString inside the optional still counts as a password that is present, so it must
    // differ from std::nullopt.
    other.password = QString();
    EXPECT_NE(plain, other);
}

TEST(WebDAVConnectionConfig, EncodesThePasswordOnlyWhenPresentAndRoundTrips)
{
    WebDAVConnectionConfig config{QStringLiteral("https://h/dav/"), QStringLiteral("u"), std::nullopt, true};
    // The key is left out, not written as empty, so that reading the record back gives an absent
    // password again.
    EXPECT_FALSE(config.toJson().contains(QStringLiteral("password")));
    EXPECT_EQ(WebDAVConnectionConfig::fromJson(config.toJson()), config);
    config.password = QStringLiteral("p");
    EXPECT_EQ(WebDAVConnectionConfig::fromJson(config.toJson()), config);
    // A record is refused as a whole when the url is missing or a field has the wrong JSON type:
    // here a string for a flag, then a number for the password.
    for (const char* refused :
         {R"({"username": "u", "useDigestAuth": false})",
          R"({"url": "https://h", "username": "u", "useDigestAuth": "yes"})",
          R"({"url": "https://h", "username": "u", "useDigestAuth": false, "password": 1})"})
        EXPECT_FALSE(WebDAVConnectionConfig::fromJson(QJsonDocument::fromJson(refused).object())) << refused;
}

struct StatusCase
{
    QByteArray method;
    int status;
    // Empty when the status counts as success for that method.
    std::optional<TessalError> expected;
};

void PrintTo(const StatusCase& c, std::ostream* os)
{
    *os << c.method.constData() << ' ' << c.status;
}

class WebDAVStatusTable : public ::testing::TestWithParam<StatusCase>
{
};

TEST_P(WebDAVStatusTable, NamesTheFailureAndItsPath)
{
    const StatusCase& c = GetParam();
    EXPECT_EQ(WebDAVStatus::failure(c.method, c.status, QStringLiteral("/a/b"), QStringLiteral("/c")),
              c.expected);
}

const QString kPath = QStringLiteral("/a/b");
// The fallback for a pair without an error of its own, for example "MOVE failed with status 200".
TessalError other(const char* method, int status)
{
    return TessalError::connectionFailed(
        QStringLiteral("%1 failed with status %2").arg(QLatin1String(method)).arg(status));
}

// The same status means different things by method. 409 for MKCOL and 404 for PUT blame the parent
// "/a", 412 for COPY blames the target "/c", but for PUT the path itself. DELETE with 207 is a
// failure because a multistatus reply reports members that were not removed.
INSTANTIATE_TEST_SUITE_P(
    Table, WebDAVStatusTable,
    ::testing::Values(
        StatusCase{"MKCOL", 201, std::nullopt}, StatusCase{"MKCOL", 405, TessalError::alreadyExists(kPath)},
        StatusCase{"MKCOL", 409, TessalError::notFound(QStringLiteral("/a"))},
        StatusCase{"MKCOL", 404, other("MKCOL", 404)},
        StatusCase{"MKCOL", 403, TessalError::permissionDenied(kPath)}, StatusCase{"COPY", 204, std::nullopt},
        StatusCase{"COPY", 412, TessalError::alreadyExists(QStringLiteral("/c"))},
        StatusCase{"MOVE", 404, TessalError::notFound(kPath)}, StatusCase{"MOVE", 200, other("MOVE", 200)},
        StatusCase{"DELETE", 200, std::nullopt}, StatusCase{"DELETE", 207, other("DELETE", 207)},
        StatusCase{"GET", 206, other("GET", 206)},
        StatusCase{"GET", 401, TessalError::permissionDenied(kPath)}, StatusCase{"PUT", 201, std::nullopt},
        StatusCase{"PUT", 404, TessalError::notFound(QStringLiteral("/a"))},
        StatusCase{"PUT", 409, other("PUT", 409)}, StatusCase{"PUT", 412, TessalError::alreadyExists(kPath)},
        StatusCase{"PUT", 507, TessalError::quotaExceeded()}));

// A trailing slash is not a level of its own, so "/a/b/" gives "/a" and not "/a/b"; a first-level
// path gives "/" and not an empty string.
TEST(WebDAVStatus, TakesTheParentOfAPath)
{
    EXPECT_EQ(WebDAVStatus::parentOf(QStringLiteral("/a/b")), QStringLiteral("/a"));
    EXPECT_EQ(WebDAVStatus::parentOf(QStringLiteral("/a")), QStringLiteral("/"));
    EXPECT_EQ(WebDAVStatus::parentOf(QStringLiteral("/a/b/")), QStringLiteral("/a"));
}

}  // namespace
