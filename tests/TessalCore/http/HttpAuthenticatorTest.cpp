/*
 * Checks how the login challenges of a server become an Authorization field. Challenge text goes
 * through HttpAuthChallenge::parse, the result and the credentials go into
 * HttpAuthenticator::choose, and authorization() on the chosen authenticator gives the field to
 * compare. choose returns an empty optional when it can answer none of the challenges, but throws
 * a NetworkError for Basic over plain HTTP that was not allowed. The digest calculation is tested
 * apart with a fixed cnonce, because authorization() takes none and its result can only be
 * compared in part.
 */
#include "TessalCore/http/HttpAuthenticator.h"

#include "TessalCore/http/HttpAuthChallenge.h"
#include "TessalCore/http/NetworkError.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace {

struct DigestCase
{
    // Becomes the last part of the test's name, so it may hold only letters and digits.
    const char* name;
    const char* algorithm;
    // The expected digest in lower-case hex: 32 digits for MD5, 64 for SHA-256.
    const char* response;
};

class HttpDigestResponseTest : public ::testing::TestWithParam<DigestCase>
{
};

// The worked example of RFC 7616, section 3.9.1.
TEST_P(HttpDigestResponseTest, MatchesThePublishedExample)
{
    const QByteArray response = HttpAuthenticator::digestResponse(
        GetParam().algorithm, QStringLiteral("Mufasa"), "http-auth@example.org",
        QStringLiteral("Circle of Life"), "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v", "00000001",
        "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ", "auth", "GET", "/dir/index.html");
    EXPECT_EQ(response, GetParam().response);
}

INSTANTIATE_TEST_SUITE_P(Algorithms, HttpDigestResponseTest,
                         ::testing::Values(DigestCase{"Md5", "MD5", "8ca523f5e9506fed4657c9700eebdbec"},
                                           DigestCase{
                                               "Sha256", "SHA-256",
                                               "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5"
                                               "856cb6c1"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HttpAuthChallengeTest, ReadsSeveralChallengesFromOneField)
{
    // A comma separates both parameters and challenges here, and the quoted realm and qop hold
    // commas of their own. The parser has to tell "algorithm=SHA-256, Basic realm=" as the start
    // of a new challenge.
    const QList<HttpAuthChallenge> challenges = HttpAuthChallenge::parse(
        {R"(Digest realm="a \"b\", c", qop="auth,auth-int", nonce=abc, algorithm=SHA-256, Basic realm="x")"});
    ASSERT_EQ(challenges.size(), 2);
    // The scheme comes out in lower case, while parameter values keep theirs, as SHA-256 does
    // below.
    EXPECT_EQ(challenges[0].scheme, "digest");
    // The quotes around the value and the backslashes inside it are gone, but the escaped quotes
    // stay.
    EXPECT_EQ(challenges[0].parameters.value("realm"), "a \"b\", c");
    EXPECT_EQ(challenges[0].parameters.value("qop"), "auth,auth-int");
    EXPECT_EQ(challenges[0].parameters.value("nonce"), "abc");
    EXPECT_EQ(challenges[0].parameters.value("algorithm"), "SHA-256");
    EXPECT_EQ(challenges[1].scheme, "basic");
    EXPECT_EQ(challenges[1].parameters.value("realm"), "x");
}

TEST(HttpAuthChallengeTest, AnUnterminatedQuoteLosesOnlyItsChallenge)
{
    // Each list element is one header field, so the open quote in the second cannot swallow the
    // first.
    const QList<HttpAuthChallenge> challenges
        = HttpAuthChallenge::parse({"Basic realm=\"x\"", "Digest realm=\"never closed"});
    ASSERT_EQ(challenges.size(), 1);
    EXPECT_EQ(challenges[0].scheme, "basic");
}

// The scheme of the URL matters as much as the login: it decides whether Basic may be answered.
// The flag defaults to false, so a test has to ask for Basic over plain HTTP explicitly.
HttpCredentials credentialsFor(const char* url, bool allowBasicOverPlainHttp = false)
{
    HttpCredentials credentials = HttpCredentials::forUrl(
        QUrl(QString::fromLatin1(url)), QStringLiteral("tuser"), QStringLiteral("S3cret pass"));
    credentials.allowBasicOverPlainHttp = allowBasicOverPlainHttp;
    return credentials;
}

// Basic depends on neither method nor path, so one constant serves each test that expects it.
const QByteArray kBasicAnswer = "Basic " + QByteArray("tuser:S3cret pass").toBase64();

TEST(HttpAuthenticatorTest, PrefersSha256DigestOverMd5AndBasic)
{
    // The strongest challenge stands last, so picking the first one would fail. The nonces differ
    // to show which Digest was taken: n2 belongs to SHA-256, n1 to the one without an algorithm,
    // which means MD5.
    std::optional<HttpAuthenticator> chosen = HttpAuthenticator::choose(
        HttpAuthChallenge::parse({"Basic realm=\"r\"", "Digest realm=\"r\", nonce=\"n1\", qop=\"auth\"",
                                  "Digest realm=\"r\", nonce=\"n2\", qop=\"auth\", algorithm=SHA-256"}),
        credentialsFor("https://dav.example.org/"));
    ASSERT_TRUE(chosen);
    const QByteArray field = chosen->authorization("PROPFIND", "/dav/a%20b/");
    // The path must appear as it was passed in, with %20 neither decoded nor encoded again, since
    // the digest covers this text.
    EXPECT_TRUE(field.startsWith("Digest username=\"tuser\", realm=\"r\", nonce=\"n2\", uri=\"/dav/a%20b/\", "
                                 "algorithm=SHA-256, response=\""))
        << field.constData();
    // The cnonce is not known to the test, so the match stops at its opening quote.
    EXPECT_TRUE(field.contains(", qop=auth, nc=00000001, cnonce=\""));
}

// One authenticator answers request after request with a growing count.
TEST(HttpAuthenticatorTest, CountsTheNonceUses)
{
    std::optional<HttpAuthenticator> chosen = HttpAuthenticator::choose(
        HttpAuthChallenge::parse({"Digest realm=\"r\", nonce=\"n\", qop=\"auth\", opaque=\"o\""}),
        credentialsFor("http://dav.example.org/"));
    ASSERT_TRUE(chosen);
    // This answer is dropped; the call only uses up nc=00000001 so that the next one must say
    // 00000002.
    chosen->authorization("GET", "/");
    const QByteArray second = chosen->authorization("GET", "/");
    EXPECT_TRUE(second.contains("nc=00000002"));
    EXPECT_TRUE(second.endsWith(", opaque=\"o\""));
}

TEST(HttpAuthenticatorTest, OnlyAuthIntOrUnknownAlgorithmsAreNotAnswered)
{
    // Each challenge fails for a reason of its own: a qop of auth-int alone, an algorithm that is
    // not supported, and a scheme that is neither Digest nor Basic. The result is an empty
    // optional, not an exception.
    EXPECT_FALSE(HttpAuthenticator::choose(
        HttpAuthChallenge::parse({"Digest realm=\"r\", nonce=\"n\", qop=\"auth-int\"",
                                  "Digest realm=\"r\", nonce=\"n\", qop=\"auth\", algorithm=SHA-512-256",
                                  "Negotiate"}),
        credentialsFor("https://dav.example.org/")));
}

TEST(HttpAuthenticatorTest, BasicOverTlsIsAnswered)
{
    std::optional<HttpAuthenticator> chosen = HttpAuthenticator::choose(
        HttpAuthChallenge::parse({"Basic realm=\"r\""}), credentialsFor("https://dav.example.org/"));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->authorization("GET", "/"), kBasicAnswer);
}

// Basic over plain HTTP would show the password to anyone on the path.
TEST(HttpAuthenticatorTest, BasicOverPlainHttpIsRefusedUnlessAllowed)
{
    const QList<HttpAuthChallenge> basic = HttpAuthChallenge::parse({"Basic realm=\"r\""});
    try {
        HttpAuthenticator::choose(basic, credentialsFor("http://dav.example.org/"));
        // FAIL() returns from the test, so the allowed case below runs only after a refusal.
        FAIL() << "Basic was answered over plain HTTP";
    } catch (const NetworkError& error) {
        EXPECT_EQ(error.code(), NetworkError::Code::userAuthenticationRequired);
        EXPECT_EQ(error.host(), QStringLiteral("dav.example.org"));
    }
    std::optional<HttpAuthenticator> allowed
        = HttpAuthenticator::choose(basic, credentialsFor("http://dav.example.org/", true));
    ASSERT_TRUE(allowed);
    EXPECT_EQ(allowed->authorization("GET", "/"), kBasicAnswer);
}

// Digest is chosen over plain HTTP even when Basic is offered beside it.
TEST(HttpAuthenticatorTest, DigestBesideBasicOverPlainHttpIsAnswered)
{
    std::optional<HttpAuthenticator> chosen = HttpAuthenticator::choose(
        HttpAuthChallenge::parse({"Basic realm=\"r\"", "Digest realm=\"r\", nonce=\"n\""}),
        credentialsFor("http://dav.example.org/"));
    ASSERT_TRUE(chosen);
    const QByteArray field = chosen->authorization("GET", "/");
    EXPECT_TRUE(field.startsWith("Digest "));
    // The challenge named no qop, so the answer must not claim one.
    EXPECT_FALSE(field.contains("qop="));
}

}  // namespace
