/*
 * Tests the steps of the sign-in that need no network: judging the bytes of a redirect request,
 * making PKCE verifiers and challenges, reading a token answer and deciding whether tokens have
 * expired. Two tables drive most of it. A case struct holds the input beside the expected values
 * or failure text, one TEST_P compares them, and the instantiation names each case by its `name`.
 * The current time is passed in as a fixed instant, so the expiry results are exact.
 */
#include "TessalCore/oauth/OAuthCallbackRequest.h"
#include "TessalCore/oauth/OAuthPKCE.h"
#include "TessalCore/oauth/OAuthTokens.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace oAuthCallbackRequestTest {

namespace {

// The optionals keep a missing item apart from an empty one: "code=" expects "", while "code"
// without "=" expects no value.
struct CallbackCase
{
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores.
    const char* name;
    QByteArray request;
    std::optional<QString> code;
    std::optional<QString> state;
    // The failure's text, or empty.
    QString failure;
    // The page answered, if any.
    std::optional<QByteArray> page;
};

// GoogleTest finds this by the type's namespace and prints the name; without it a failure would
// show the raw bytes of the struct.
void PrintTo(const CallbackCase& c, std::ostream* os)
{
    *os << c.name;
}

class OAuthCallbackRequestTable : public ::testing::TestWithParam<CallbackCase>
{
};

TEST_P(OAuthCallbackRequestTable, JudgesTheFirstBytesOfTheRedirect)
{
    const CallbackCase& c = GetParam();
    const OAuthCallbackRequest judged = OAuthCallbackRequest::judge(c.request);
    EXPECT_EQ(judged.code, c.code);
    EXPECT_EQ(judged.state, c.state);
    // No failure becomes an empty text, so a case with an empty `failure` also fails when an
    // unexpected error appears.
    EXPECT_EQ(judged.failure ? judged.failure->errorDescription() : QString(), c.failure);
    if (!c.page) {
        EXPECT_FALSE(judged.answer);
        return;
    }
    // ASSERT, not EXPECT, because the next check dereferences the answer.
    ASSERT_TRUE(judged.answer);
    EXPECT_EQ(*judged.answer,
              "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                  + QByteArray::number(c.page->size()) + "\r\nConnection: close\r\n\r\n" + *c.page);
}

// Expected for a redirect without code or state too: there the failure is reported to the caller,
// while the browser gets this page.
const QByteArray kSuccess = OAuthCallbackRequest::successPage();

// The error value is decoded for the caller but escaped in the page: %3Cb%3E is "<b>" in the
// failure text and "&lt;b&gt;" in the HTML. A "+" in a value stays a plus, so "s+t" isn't read as
// "s t". Of two codes the first counts, and extra blanks before the target are skipped. The path
// isn't checked, so /favicon.ico is judged like the callback and fails only for its missing items.
// The method must be exactly "GET"; other methods, a missing target, a bad escape such as %zz or a
// byte that isn't UTF-8 get no page.
INSTANTIATE_TEST_SUITE_P(
    Table, OAuthCallbackRequestTable,
    ::testing::Values(
        CallbackCase{"CodeAndState",
                     "GET /oauth/callback?code=abc&state=XYZ HTTP/1.1\r\nHost: x\r\n\r\n",
                     "abc",
                     "XYZ",
                     {},
                     kSuccess},
        CallbackCase{"ErrorValue",
                     "GET /oauth/callback?error=access_denied HTTP/1.1\r\n\r\n",
                     {},
                     {},
                     "Authorization failed: access_denied",
                     OAuthCallbackRequest::failurePage(QStringLiteral("access_denied"))},
        CallbackCase{
            "MarkupEscaped",
            "GET /cb?error=%3Cb%3E%22x%22%26%27y%27%3C/b%3E HTTP/1.1\r\n\r\n",
            {},
            {},
            "Authorization failed: <b>\"x\"&'y'</b>",
            "<html><body><h1>Authorization Failed</h1><p>&lt;b&gt;&quot;x&quot;&amp;&#39;y&#39;&lt;/b&gt;"
            "</p><script>window.close()</script></body></html>"},
        CallbackCase{"NoQuery",
                     "GET /oauth/callback HTTP/1.1\r\n\r\n",
                     {},
                     {},
                     "Authorization failed: Missing code or state in callback",
                     kSuccess},
        CallbackCase{
            "FirstItemWins", "GET /cb?code=a&code=b&state=s HTTP/1.1\r\n\r\n", "a", "s", {}, kSuccess},
        CallbackCase{"EmptyCode", "GET /cb?code=&state=s HTTP/1.1\r\n\r\n", "", "s", {}, kSuccess},
        CallbackCase{"NameWithoutValue",
                     "GET /cb?code&state=s HTTP/1.1\r\n\r\n",
                     {},
                     {},
                     "Authorization failed: Missing code or state in callback",
                     kSuccess},
        CallbackCase{"AnyPath",
                     "GET /favicon.ico HTTP/1.1\r\n\r\n",
                     {},
                     {},
                     "Authorization failed: Missing code or state in callback",
                     kSuccess},
        CallbackCase{"EscapedValues",
                     "GET /cb?code=c%2Bo%26d%3De%2F1&state=s+t HTTP/1.1\r\n\r\n",
                     "c+o&d=e/1",
                     "s+t",
                     {},
                     kSuccess},
        CallbackCase{"Post",
                     "POST /cb?code=a&state=s HTTP/1.1\r\n\r\n",
                     {},
                     {},
                     "Authorization failed: Invalid request",
                     std::nullopt},
        CallbackCase{"LowerCase",
                     "get /cb?code=a&state=s HTTP/1.1\r\n\r\n",
                     {},
                     {},
                     "Authorization failed: Invalid request",
                     std::nullopt},
        CallbackCase{
            "NoTarget", "GET \r\n\r\n", {}, {}, "Authorization failed: Invalid request format", std::nullopt},
        CallbackCase{"TwoBlanks", "GET  /cb?code=a&state=s HTTP/1.1\r\n\r\n", "a", "s", {}, kSuccess},
        CallbackCase{"BadTarget",
                     "GET /cb?code=%zz&state=s HTTP/1.1\r\n\r\n",
                     {},
                     {},
                     "Authorization failed: Invalid URL in request",
                     std::nullopt},
        CallbackCase{"NotUtf8",
                     "GET /cb?code=\xff&state=s HTTP/1.1\r\n\r\n",
                     {},
                     {},
                     "Authorization failed: Invalid request",
                     std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OAuthCallbackRequest, TheSuccessPageHasItsLength)
{
    // The table takes its expected length from the page itself, so only this number notices when
    // the page's text changes.
    EXPECT_EQ(OAuthCallbackRequest::successPage().size(), 123);
}

TEST(OAuthPKCE, MakesVerifiersAndChallengesInBase64url)
{
    // RFC 7636's example.
    EXPECT_EQ(OAuthPKCE::generateCodeChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    // 43 characters hold 32 bytes in base64url: 256 bits at 6 bits a character, rounded up, with
    // the closing "=" left off. The challenge is a SHA-256 hash and so has this length.
    const QRegularExpression base64url(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    const QString first = OAuthPKCE::generateCodeVerifier();
    const QString second = OAuthPKCE::generateCodeVerifier();
    EXPECT_NE(first, second);
    for (const QString& text : {first, OAuthPKCE::generateCodeChallenge(first)})
        EXPECT_TRUE(base64url.match(text).hasMatch()) << text.toStdString();
}

struct AnswerCase
{
    const char* name;
    QByteArray body;
    // The refresh token that was sent, if any. It is kept when the answer brings no new one: "r"
    // stays "r", but gives way to "n".
    std::optional<QString> keep;
    // The failure's text, or the tokens.
    QString failure;
    // Not compared when a failure is expected, so those cases leave it empty.
    OAuthTokens tokens;
};

void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class OAuthTokenAnswer : public ::testing::TestWithParam<AnswerCase>
{
};

// In UTC, so the time zone of the machine has no effect; 3600 seconds later is 13:00.
const QDateTime kNow(QDate(2030, 1, 1), QTime(12, 0), Qt::UTC);

// Both ways out are checked. If an expected failure isn't thrown, the check for an empty `failure`
// fails; if an unexpected one is thrown, its text differs from the empty string.
TEST_P(OAuthTokenAnswer, ReadsWhatTheAnswerGives)
{
    const AnswerCase& c = GetParam();
    try {
        const OAuthTokens tokens = OAuthTokens::fromAnswer(c.body, c.keep, kNow);
        EXPECT_TRUE(c.failure.isEmpty());
        EXPECT_EQ(tokens, c.tokens);
    } catch (const OAuthError& error) {
        EXPECT_EQ(error.errorDescription(), c.failure);
    }
}

// Only the access token is required. A missing type becomes "Bearer", but a given "bearer" keeps
// its spelling. Values of the wrong JSON type count as missing: "3600" as text gives no expiry,
// and the number 5 as access token is an error. A list is valid JSON but not the object needed, so
// it is refused like text that isn't JSON.
INSTANTIATE_TEST_SUITE_P(
    Table, OAuthTokenAnswer,
    ::testing::Values(
        AnswerCase{
            "AccessTokenOnly", R"({"access_token": "a"})", std::nullopt, {}, {"a", {}, {}, "Bearer", {}}},
        AnswerCase{
            "KeepsTheSentRefreshToken", R"({"access_token": "a"})", "r", {}, {"a", "r", {}, "Bearer", {}}},
        AnswerCase{
            "Everything",
            R"({"access_token": "a", "refresh_token": "n", "expires_in": 3600, "token_type": "bearer", "scope": "s"})",
            "r",
            {},
            {"a", "n", kNow.addSecs(3600), "bearer", "s"}},
        AnswerCase{"ExpiryAsText",
                   R"({"access_token": "a", "expires_in": "3600"})",
                   {},
                   {},
                   {"a", {}, {}, "Bearer", {}}},
        AnswerCase{"NotJson", "access_token=a", {}, "Token exchange failed: Invalid JSON response", {}},
        AnswerCase{"JsonList", R"(["access_token"])", {}, "Token exchange failed: Invalid JSON response", {}},
        AnswerCase{"NoAccessToken",
                   R"({"access_token": 5})",
                   {},
                   "Token exchange failed: Missing access token",
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OAuthTokens, ExpireAtTheirVeryInstantAndNeverWithoutOne)
{
    OAuthTokens tokens{"a", {}, kNow, "Bearer", {}};
    // The expiry instant itself already counts as expired; one millisecond before it doesn't.
    // Without an instant even a hundred years later changes nothing.
    EXPECT_FALSE(tokens.isExpired(kNow.addMSecs(-1)));
    EXPECT_TRUE(tokens.isExpired(kNow));
    tokens.expiresAt.reset();
    EXPECT_FALSE(tokens.isExpired(kNow.addYears(100)));
    // A server error without a body still gets a readable text, with "Unknown" in its place.
    EXPECT_EQ(OAuthError::serverError(400, std::nullopt).errorDescription(),
              QStringLiteral("Server error 400: Unknown"));
}

}  // namespace

}  // namespace oAuthCallbackRequestTest
