/*
 * Checks how profiles are gathered from the AWS config and credentials files, and how a credential
 * source turns a profile into keys or an error. The fixture points the two environment variables
 * at files in a temporary folder; a test writes the text it needs and then calls the loader, which
 * finds the files through those variables. Files that a test does not write do not exist, which is
 * a case of its own.
 */
#include "TessalCore/s3/AWSProfileLoader.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/s3/AWSCredentialSource.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Points the AWS tools' two variables at files of the test's own.
class AWSProfileLoaderTest : public testing::Test
{
protected:
    AWSProfileLoaderTest()
    {
        qputenv("AWS_CONFIG_FILE", m_dir("config").toUtf8());
        qputenv("AWS_SHARED_CREDENTIALS_FILE", m_dir("credentials").toUtf8());
    }
    ~AWSProfileLoaderTest() override
    {
        // The environment belongs to the whole process, so variables left set would lead later
        // tests to this test's files.
        qunsetenv("AWS_CONFIG_FILE");
        qunsetenv("AWS_SHARED_CREDENTIALS_FILE");
    }

    void config(const QByteArray& text) { m_dir.file(QStringLiteral("config"), text); }
    void credentials(const QByteArray& text) { m_dir.file(QStringLiteral("credentials"), text); }

    static std::optional<AWSProfile> find(const QString& name)
    {
        for (const AWSProfile& profile : AWSProfileLoader::loadAll()) {
            if (profile.name == name)
                return profile;
        }
        // Tells a profile that was not listed from one that was listed with empty fields.
        return std::nullopt;
    }

    test::ScopedHome m_home;
    test::TempDir m_dir;
};

TEST_F(AWSProfileLoaderTest, MergesBothFilesKeysFromCredentialsRegionFromConfig)
{
    // The key and the region stand in both files with different values to show which file wins.
    // The secret has further equals signs because a value runs from the first one to the end of
    // the line.
    credentials("[work]\naws_access_key_id = AKIAWORK\naws_secret_access_key=secret=with=equals\nregion = "
                "us-west-2\n");
    config("[profile work]\nregion = eu-central-1\naws_access_key_id = IGNORED\naws_session_token = tok\n");

    const std::optional<AWSProfile> work = find(QStringLiteral("work"));

    ASSERT_TRUE(work);
    EXPECT_EQ(work->accessKeyId, QStringLiteral("AKIAWORK"));
    EXPECT_EQ(work->secretAccessKey, QStringLiteral("secret=with=equals"));
    // The credentials file has no session token, so the one in the config file fills the gap.
    EXPECT_EQ(work->sessionToken, QStringLiteral("tok"));
    EXPECT_EQ(work->region, QStringLiteral("eu-central-1"));
    EXPECT_FALSE(work->requiresExternalAuth());
}

TEST_F(AWSProfileLoaderTest, SortsDefaultFirstThenByNameIgnoringCase)
{
    // The name b stands in both files, once with the "profile" prefix and once without, and must
    // be listed once. Sections without any keys still count as profiles.
    credentials("[b]\n[default]\n[A]\n");
    config("[profile c]\n[profile b]\n");

    QStringList names;
    for (const AWSProfile& profile : AWSProfileLoader::loadAll())
        names.append(profile.name);

    EXPECT_EQ(names, (QStringList{"default", "A", "b", "c"}));
}

TEST_F(AWSProfileLoaderTest, ReadsCommentsEmptyValuesAndCarriageReturns)
{
    // Text after the closing bracket keeps the dev line from being a header, so no such profile
    // exists. The empty region of ops is followed by a real one, which holds, and the carriage
    // returns must not end up in names or values.
    config("# comment\r\n[profile dev] # not a header\r\nregion = x\r\n[profile ops]\r\nregion =\r\n"
           "; note\r\nregion = ap-south-1\r\n[sso-session corp]\r\nsso_region = us-east-1\r\n");

    EXPECT_FALSE(find(QStringLiteral("dev")));
    EXPECT_EQ(find(QStringLiteral("ops"))->region, QStringLiteral("ap-south-1"));
    EXPECT_TRUE(find(QStringLiteral("ops"))->requiresExternalAuth());
    // A session section is listed too, under its full header text.
    EXPECT_TRUE(find(QStringLiteral("sso-session corp")));
}

TEST_F(AWSProfileLoaderTest, MissingFilesGiveNoProfiles)
{
    // Neither file has been written, so both variables name paths that do not exist; that gives an
    // empty list and no exception.
    EXPECT_TRUE(AWSProfileLoader::loadAll().isEmpty());
    EXPECT_FALSE(AWSProfileLoader::isSSOProfile(QStringLiteral("default")));
}

TEST_F(AWSProfileLoaderTest, TellsSingleSignOnProfilesBySection)
{
    // Either sso_session or sso_start_url marks a profile, with key names compared regardless of
    // case and surrounding spaces. A key above the first header belongs to no profile. In the
    // config file only default may omit the "profile" prefix, so [work] does not count.
    config(
        "SSO_START_URL = https://above-any-header\n[default]\nsso_session = corp\n[work]\nsso_start_url = x\n"
        "[profile legacy]\n  SSO_Start_URL  =  https://corp.awsapps.com/start\n[profile plain]\nregion = "
        "x\n");

    EXPECT_TRUE(AWSProfileLoader::isSSOProfile(QStringLiteral("default")));
    EXPECT_TRUE(AWSProfileLoader::isSSOProfile(QStringLiteral("legacy")));
    EXPECT_FALSE(AWSProfileLoader::isSSOProfile(QStringLiteral("work")));
    EXPECT_FALSE(AWSProfileLoader::isSSOProfile(QStringLiteral("plain")));
}

TEST_F(AWSProfileLoaderTest, ProfileSourceGivesStaticKeysWithTheirSessionToken)
{
    credentials("[temp]\naws_access_key_id = ASIATEMP\naws_secret_access_key = s\naws_session_token = t\n");

    // profile() returns a callable; the second pair of parentheses runs it and yields the keys.
    const AWSCredentials keys = AWSCredentialSource::profile(QStringLiteral("temp"))();

    EXPECT_EQ(keys.accessKeyId, QStringLiteral("ASIATEMP"));
    EXPECT_EQ(keys.secretAccessKey, QStringLiteral("s"));
    EXPECT_EQ(keys.sessionToken, QStringLiteral("t"));
}

TEST_F(AWSProfileLoaderTest, ProfileSourceNamesTheProfileWhenItCannotSign)
{
    // The first profile has a role but no keys of its own. The second is a complete single sign-on
    // setup that lacks nothing but the login.
    config("[profile role]\nrole_arn = arn:aws:iam::1:role/x\n"
           "[profile sso]\nsso_session = corp\nsso_account_id = 1\nsso_role_name = r\n"
           "[sso-session corp]\nsso_region = eu-west-1\nsso_start_url = https://corp/start\n");

    try {
        AWSCredentialSource::profile(QStringLiteral("role"))();
        FAIL() << "a profile without keys signed";
    } catch (const TessalError& error) {
        EXPECT_TRUE(error.reason().contains(QStringLiteral("\"role\"")));
    }
    // No "aws sso login" has left a token in the (private) home folder.
    try {
        AWSCredentialSource::profile(QStringLiteral("sso"))();
        FAIL() << "an SSO profile without a login signed";
    } catch (const TessalError& error) {
        EXPECT_TRUE(error.reason().contains(QStringLiteral("no SSO login")));
    }
}

}  // namespace
