/*
 * Checks the S3 client's address building and link signing, and the error type built from a
 * server's answer, all without sending a request. clientFor() makes a client from an endpoint,
 * credentials and a clock; the tests then compare the resulting URLs and expiry times with fixed
 * values. Tests of signed links use a manual clock, so that lifetimes come out exactly. The error
 * tests parse small XML bodies and look at the code, the status and the text.
 */
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/s3/S3Client.h"
#include "TessalCore/s3/S3Error.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// The default credentials carry no session token and no expiry, so they suit tests in which time
// plays no part.
S3Client clientFor(std::optional<QUrl> endpoint,
                   AWSCredentials credentials
                   = {QStringLiteral("AKID"), QStringLiteral("secret"), std::nullopt, std::nullopt},
                   const Clock* clock = nullptr)
{
    S3Client::Configuration configuration;
    configuration.region = QStringLiteral("eu-west-1");
    configuration.endpoint = std::move(endpoint);
    // The configuration takes a function, not a value. The lambda holds its own copy, so the keys
    // outlive this call.
    configuration.credentials = [credentials] { return credentials; };
    // Only the address is passed on. A test that supplies a clock has to keep it alive as long as
    // the client, and can advance it between calls.
    configuration.clock = clock;
    return S3Client(configuration);
}

struct Addressing
{
    const char* name;
    std::optional<QUrl> endpoint;
    QString bucket;
    QString key;
    QByteArray url;
};

void PrintTo(const Addressing& addressing, std::ostream* os)
{
    *os << addressing.name;
}

class S3ClientAddressing : public testing::TestWithParam<Addressing>
{
};

TEST_P(S3ClientAddressing, PutsTheBucketWhereTheServerLooksForIt)
{
    const Addressing& a = GetParam();
    // The encoded form is compared, because the default text form of a QUrl may show escaped
    // characters decoded and hide a difference.
    EXPECT_EQ(clientFor(a.endpoint).objectUrl(a.bucket, a.key).toEncoded(), a.url);
}

// On AWS the bucket goes into the host name, but one with a dot goes into the path, since a
// wildcard certificate covers a single label. Custom endpoints use the path as well, and a base
// path ending in a slash does not lead to a double one. In keys the slash stays, while a space
// becomes %20, a plus %2B and a percent sign %25.
INSTANTIATE_TEST_SUITE_P(
    Styles, S3ClientAddressing,
    testing::Values(Addressing{"AwsVirtualHost", std::nullopt, QStringLiteral("photos"),
                               QStringLiteral("2024/a b+c.jpg"),
                               "https://photos.s3.eu-west-1.amazonaws.com/2024/a%20b%2Bc.jpg"},
                    Addressing{"AwsDottedBucketPathStyle", std::nullopt, QStringLiteral("my.photos"),
                               QStringLiteral("x%y"), "https://s3.eu-west-1.amazonaws.com/my.photos/x%25y"},
                    Addressing{"CustomEndpointPathStyle", QUrl(QStringLiteral("http://127.0.0.1:9000")),
                               QStringLiteral("photos"), QString::fromUtf8("caf\u00e9/\u00fc.txt"),
                               "http://127.0.0.1:9000/photos/caf%C3%A9/%C3%BC.txt"},
                    Addressing{"CustomEndpointWithBasePath",
                               QUrl(QStringLiteral("https://store.example/s3/")), QStringLiteral("photos"),
                               QStringLiteral("a"), "https://store.example/s3/photos/a"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(S3Client, PresignedLinksNeverOutliveTheirCredentials)
{
    ManualClock clock(QDateTime(QDate(2026, 1, 2), QTime(10, 0), Qt::UTC));
    // The credentials last 3600 seconds from the clock's start, less than the day requested below.
    AWSCredentials temporary{QStringLiteral("ASIA"), QStringLiteral("secret"), QStringLiteral("token"),
                             clock.wallNow().addSecs(3600)};
    const S3Client client = clientFor(QUrl(QStringLiteral("http://127.0.0.1:9000")), temporary, &clock);

    const S3Client::PresignedURL link
        = client.presignGet(QStringLiteral("photos"), QStringLiteral("a b"), 86400);
    const QUrlQuery query(link.url);

    EXPECT_EQ(link.expiresAt, clock.wallNow().addSecs(3600));
    // The signed lifetime has to be cut as well as the reported one: 86400 requested, 3600 left.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("X-Amz-Expires")), QStringLiteral("3600"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("X-Amz-Security-Token")), QStringLiteral("token"));
    EXPECT_EQ(link.url.toEncoded(QUrl::RemoveQuery), QByteArray("http://127.0.0.1:9000/photos/a%20b"));

    // Two hours take the clock past the one-hour expiry, so even a 60-second link must now be
    // refused.
    clock.advance(std::chrono::hours(2));
    try {
        client.presignGet(QStringLiteral("photos"), QStringLiteral("a b"), 60);
        FAIL() << "expired credentials signed a link";
    } catch (const S3Error& error) {
        EXPECT_EQ(error.code(), QStringLiteral("ExpiredToken"));
        // The error carries the key as the caller gave it, with a plain space and not %20.
        EXPECT_EQ(error.key(), QStringLiteral("a b"));
    }
}

TEST(S3Client, PresignedLinksAreCutToSevenDays)
{
    ManualClock clock;
    const S3Client client
        = clientFor(std::nullopt, {QStringLiteral("AKID"), QStringLiteral("s"), {}, {}}, &clock);

    // 30 days are 2592000 seconds. These credentials have no expiry, so the client's own maximum
    // is the limit that applies.
    const S3Client::PresignedURL link
        = client.presignGet(QStringLiteral("b"), QStringLiteral("k"), 30 * 86400);

    EXPECT_EQ(link.expiresAt, clock.wallNow().addSecs(S3Client::maxPresignSeconds));
}

TEST(S3Error, NamesBucketKeyCodeAndStatus)
{
    const S3Error error(QStringLiteral("NoSuchKey"), 404, QStringLiteral("photos"), QStringLiteral("a/b.jpg"),
                        QStringLiteral("The specified key does not exist."));

    // Bucket and key are joined by a slash, so the key's own slash makes the path look one level
    // deeper. The server's message follows as a sentence of its own.
    EXPECT_EQ(
        error.errorDescription(),
        QStringLiteral("S3 refused the request for photos/a/b.jpg: NoSuchKey (HTTP 404). The specified key "
                       "does not exist."));
    EXPECT_EQ(error.toPlatformError().domain, QStringLiteral("S3"));
    // The platform error takes the HTTP status as its number; the S3 code is text and cannot serve
    // as one.
    EXPECT_EQ(error.toPlatformError().code, 404);
}

}  // namespace

namespace {

struct ErrorBody
{
    const char* name;
    QByteArray body;
    // Empty when the body must not be taken for an error.
    std::optional<QString> code;
};

void PrintTo(const ErrorBody& body, std::ostream* os)
{
    *os << body.name;
}

class S3ErrorBodies : public testing::TestWithParam<ErrorBody>
{
};

TEST_P(S3ErrorBodies, AreErrorsOnlyWhenTheRootIsError)
{
    // The status is 200 on purpose: S3 can report a failed copy in the body of an answer that
    // began as a success, so the body has to decide.
    const std::optional<S3Error> error
        = S3Error::fromXml(GetParam().body, 200, QStringLiteral("b"), QStringLiteral("k"));
    // Once both sides agree on having a value, the expected code can be dereferenced below.
    ASSERT_EQ(error.has_value(), GetParam().code.has_value());
    if (error) {
        EXPECT_EQ(error->code(), *GetParam().code);
        EXPECT_EQ(error->httpStatus(), 200);
    }
}

// An Error element counts only as the root, not inside another result. A body with a document type
// declaration yields no error object, so its entity never turns up as a code, and neither does an
// empty body.
INSTANTIATE_TEST_SUITE_P(
    Bodies, S3ErrorBodies,
    testing::Values(
        ErrorBody{
            "CopyFailedUnder200",
            "<?xml version=\"1.0\"?>\n<Error><Code>InternalError</Code><Message>We encountered an internal "
            "error.</Message></Error>",
            QStringLiteral("InternalError")},
        ErrorBody{"CopyResult", "<CopyObjectResult><ETag>\"x\"</ETag></CopyObjectResult>", std::nullopt},
        ErrorBody{"ErrorNestedInAResult", "<ListBucketResult><Error>x</Error></ListBucketResult>",
                  std::nullopt},
        ErrorBody{"DocumentTypeRefused",
                  "<!DOCTYPE Error [<!ENTITY x \"y\">]><Error><Code>&x;</Code></Error>", std::nullopt},
        ErrorBody{"NoBody", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
