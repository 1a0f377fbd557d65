/*
 * Runs the whole exchange of a cached login for role keys against a real local HTTP server. SetUp
 * writes the profile and places the portal's answer as a static file under the server's document
 * root, login() writes the cached token, and credentials() runs the source against that portal. A
 * test decides the outcome by calling login() with a date, or by not calling it before
 * credentials().
 */
#include "TessalCore/core/TessalError.h"
#include "TessalCore/http/HttpClient.h"
#include "TessalCore/s3/AWSCredentialSource.h"

#include "tests/support/HttpPeer.h"
#include "tests/support/TempDir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QUuid>

#include <gtest/gtest.h>

// Single sign-on keys: the login that "aws sso login" left in the (private)
// home folder's cache, exchanged for role keys at a portal that the private
// Apache plays with a file of the test's own.

namespace {

class HttpPeerAWSSSOTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no request goes to a
        // server that is not there.
        if (!peer().isRunning())
            GTEST_FAIL() << qPrintable(peer().failure());
        qputenv("AWS_CONFIG_FILE", m_dir(QStringLiteral("config")).toUtf8());
        qputenv("AWS_SHARED_CREDENTIALS_FILE", m_dir(QStringLiteral("credentials")).toUtf8());
        m_dir.file(
            QStringLiteral("config"),
            "[profile work]\nsso_session = corp\nsso_account_id = 111122223333\nsso_role_name = Reader\n"
            "[sso-session corp]\nsso_region = eu-west-1\nsso_start_url = https://corp.example/start\n");
        // The server is shared, so a random folder name keeps this test's answer apart from
        // others. The Id128 form is 32 hex digits without braces or dashes and can go into a URL
        // path as it is.
        m_portal = QUuid::createUuid().toString(QUuid::Id128);
        // Has to match the request path: the source is given the portal folder as its base address
        // and asks for federation/credentials below it.
        const QString folder
            = peer().documentRoot() + QLatin1Char('/') + m_portal + QStringLiteral("/federation");
        ASSERT_TRUE(QDir().mkpath(folder));
        // The file is closed when SetUp ends, which writes out buffered bytes before a test makes
        // its request.
        QFile answer(folder + QStringLiteral("/credentials"));
        ASSERT_TRUE(answer.open(QIODevice::WriteOnly));
        answer.write(R"({"roleCredentials": {"accessKeyId": "ASIAROLE", "secretAccessKey": "rolesecret",
                          "sessionToken": "roletoken", "expiration": 4102444800000}})");
    }
    void TearDown() override
    {
        qunsetenv("AWS_CONFIG_FILE");
        qunsetenv("AWS_SHARED_CREDENTIALS_FILE");
        QDir(peer().documentRoot() + QLatin1Char('/') + m_portal).removeRecursively();
    }

    static test::HttpPeer& peer() { return test::HttpPeer::shared(); }

    // The cache file the AWS tools name after the SHA-1 of the session name.
    void login(const QByteArray& expiresAt)
    {
        // The hashed name must equal the sso_session value in the config written by SetUp, or the
        // source would look for another file.
        const QString name
            = QString::fromLatin1(QCryptographicHash::hash("corp", QCryptographicHash::Sha1).toHex());
        QDir().mkpath(m_home.path() + QStringLiteral("/.aws/sso/cache"));
        QFile cache(m_home.path() + QStringLiteral("/.aws/sso/cache/") + name + QStringLiteral(".json"));
        // Opening for writing empties an existing file, so a later login replaces an earlier one.
        ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
        cache.write(R"({"accessToken": "bearer", "expiresAt": ")" + expiresAt + R"("})");
    }

    AWSCredentials credentials()
    {
        HttpClient client(HttpClient::Configuration{peer().caCertificate()});
        // The source is given the address of a local client, so it is run at once, while that
        // client still exists.
        return AWSCredentialSource::profile(QStringLiteral("work"), &client,
                                            peer().http(QLatin1Char('/') + m_portal))();
    }

    test::ScopedHome m_home;
    test::TempDir m_dir;
    QString m_portal;
};

TEST_F(HttpPeerAWSSSOTest, ExchangesTheCachedLoginForRoleKeys)
{
    // No clock is passed to the source, so the date lies far enough ahead to hold on the day of
    // the run.
    login("2099-01-01T00:00:00Z");

    const AWSCredentials keys = credentials();

    EXPECT_EQ(keys.accessKeyId, QStringLiteral("ASIAROLE"));
    EXPECT_EQ(keys.secretAccessKey, QStringLiteral("rolesecret"));
    EXPECT_EQ(keys.sessionToken, QStringLiteral("roletoken"));
    // The same instant as the 4102444800000 milliseconds in the portal's answer.
    EXPECT_EQ(keys.expiration, QDateTime(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC));
}

TEST_F(HttpPeerAWSSSOTest, AnExpiredOrMissingLoginSaysSo)
{
    // The missing login has to be tried first, because the file that login() writes stays in place
    // for the rest of the test.
    try {
        credentials();
        FAIL() << "signed without a login";
    } catch (const TessalError& error) {
        EXPECT_EQ(error.reason(), QStringLiteral("AWS profile \"work\": no SSO login was found"));
    }
    login("2001-01-01T00:00:00Z");
    try {
        credentials();
        FAIL() << "signed with an expired login";
    } catch (const TessalError& error) {
        EXPECT_EQ(error.reason(), QStringLiteral("AWS profile \"work\": the SSO login has expired"));
    }
}

}  // namespace
