/*
 * Exercises the S3 connection form from typed fields to saved record. Fields go into buildConfig,
 * which returns either a config or an error message; the config then feeds host, record and save.
 * The parameterised suite covers the error messages, and the later tests start from a complete set
 * of fields and change only what they are about. None of the tests needs a real credential store,
 * as the one save call is made with a null store.
 */
#include "Quillmast/model/connect/S3ConnectionForm.h"

#include <gtest/gtest.h>

namespace s3ConnectionFormTest {

namespace {

using namespace S3ConnectionForm;

S3FormFields filled()
{
    S3FormFields fields;
    fields.accessKey = QStringLiteral("AKID");
    fields.secretKey = QStringLiteral("secret");
    fields.bucket = QStringLiteral("bucket");
    return fields;
}

struct MissingCase
{
    const char* name;
    const char* accessKey;
    const char* secretKey;
    const char* bucket;
    bool signedByProfile;
    const char* error;
};

class S3FormValidationTest : public ::testing::TestWithParam<MissingCase>
{
};

// Config and error are two sides of one result: a config is present exactly when the error is
// empty, so rows with an empty error double as the success cases.
TEST_P(S3FormValidationTest, SaysWhatIsMissing)
{
    S3FormFields fields;
    fields.accessKey = QString::fromUtf8(GetParam().accessKey);
    fields.secretKey = QString::fromUtf8(GetParam().secretKey);
    fields.bucket = QString::fromUtf8(GetParam().bucket);
    // Without this flag signingProfile keeps its default, which makes the access key and secret
    // required.
    if (GetParam().signedByProfile)
        fields.signingProfile = QStringLiteral("sso");
    const Built built = buildConfig(fields);
    EXPECT_EQ(built.error, QString::fromUtf8(GetParam().error));
    EXPECT_EQ(built.config.has_value(), built.error.isEmpty());
}

// The name field becomes the test's suffix, so it must be unique within the list and limited to
// characters GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(
    Fields, S3FormValidationTest,
    ::testing::Values(MissingCase{"BlankAccessKey", " \t ", "secret", "b", false,
                                  "Please enter an access key"},
                      MissingCase{"NoSecret", "AKID", "", "b", false, "Please enter a secret key"},
                      MissingCase{"BlankBucket", "AKID", "secret", "  ", false, "Please enter a bucket name"},
                      MissingCase{"ProfileWithoutBucket", "", "", "", true, "Please enter a bucket name"},
                      MissingCase{"ProfileNeedsNoKeys", "", "", "b", true, ""},
                      MissingCase{"Keys", "AKID", "secret", "b", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(S3FormTest, TrimsBlanksButTakesTheSecretAsTypedAndDefaultsTheRegion)
{
    S3FormFields fields = filled();
    fields.accessKey = QStringLiteral(" AKID\t");
    fields.secretKey = QStringLiteral(" secret ");
    fields.region = QStringLiteral("  ");
    fields.bucket = QStringLiteral(" bucket ");
    fields.endpoint = QStringLiteral(" http://minio.local:9000 ");
    const Built built = buildConfig(fields);
    ASSERT_TRUE(built.config);
    EXPECT_EQ(built.config->accessKeyId, QStringLiteral("AKID"));
    EXPECT_EQ(built.config->secretAccessKey, QStringLiteral(" secret "));
    EXPECT_EQ(built.config->region, QStringLiteral("us-east-1"));
    EXPECT_EQ(built.config->bucket, QStringLiteral("bucket"));
    EXPECT_EQ(built.config->endpoint, QStringLiteral("http://minio.local:9000"));
    EXPECT_FALSE(built.config->usesProfileAuth());
    EXPECT_EQ(host(*built.config), QStringLiteral("minio.local"));
}

TEST(S3FormTest, AKeyedConnectionKeepsItsKeysUnderTheBucketsName)
{
    S3FormFields fields = filled();
    fields.region = QStringLiteral("eu-west-3");
    // Dereferenced without a check, which relies on filled() supplying every required field.
    const S3ConnectionConfig config = *buildConfig(fields).config;
    const std::optional<StoredCredential> kept = record(config);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->type, StoredCredential::CredentialType::s3);
    EXPECT_EQ(kept->name, QStringLiteral("bucket"));
    EXPECT_EQ(kept->host, QStringLiteral("s3.amazonaws.com"));
    EXPECT_EQ(kept->username, QStringLiteral("AKID"));
    EXPECT_EQ(kept->password, QStringLiteral("secret"));
    EXPECT_EQ(kept->region, QStringLiteral("eu-west-3"));
    // With no endpoint typed, the record leaves it unset and the host falls back to the general S3
    // name, even for region eu-west-3.
    EXPECT_FALSE(kept->endpoint);
    EXPECT_EQ(host(config), QStringLiteral("s3.amazonaws.com"));
}

TEST(S3FormTest, AProfileSignsWithoutKeysAndKeepsNoRecord)
{
    // The keys from filled() are left in on purpose: once a profile is set, they must not reach
    // the config.
    S3FormFields fields = filled();
    fields.signingProfile = QStringLiteral("sso");
    const S3ConnectionConfig config = *buildConfig(fields).config;
    EXPECT_EQ(config.profileName, QStringLiteral("sso"));
    EXPECT_TRUE(config.accessKeyId.isEmpty());
    EXPECT_TRUE(config.secretAccessKey.isEmpty());
    EXPECT_FALSE(record(config));
    // There is no record to write for a profile, so save must report nothing stored even when
    // given no store.
    EXPECT_FALSE(save(config, nullptr).stored);
}

}  // namespace

}  // namespace s3ConnectionFormTest
