/*
 * Checks how an S3 connection record is read from JSON, written back, compared and shown, and what
 * the ready-made configurations for other services fill in. The tests work on values in memory and
 * never connect: each builds or decodes a config and looks at its fields. A record that cannot be
 * used decodes to an empty optional, so a refusal is a false result here and not an exception.
 */
#include "TessalCore/s3/S3ConnectionConfig.h"
#include "TessalCore/s3/S3Provider.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Text that does not parse gives a null document, whose object is empty. A typo in a literal would
// therefore look like a record without a bucket.
QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

TEST(S3ConnectionConfig, DecodesABucketAloneWithItsDefaults)
{
    // The unknown "other" field must not get the record refused.
    const auto config = S3ConnectionConfig::fromJson(json(R"({"bucket": "photos", "other": 1})"));

    ASSERT_TRUE(config);
    EXPECT_EQ(config->bucket, QStringLiteral("photos"));
    EXPECT_EQ(config->region, QStringLiteral("us-east-1"));
    EXPECT_TRUE(config->accessKeyId.isEmpty());
    EXPECT_TRUE(config->secretAccessKey.isEmpty());
    EXPECT_FALSE(config->endpoint);
    EXPECT_FALSE(config->profileName);
}

TEST(S3ConnectionConfig, RefusesRecordsWithoutBucketOrWithWrongTypes)
{
    EXPECT_FALSE(S3ConnectionConfig::fromJson(json(R"({"region": "eu-west-1"})")));
    EXPECT_FALSE(S3ConnectionConfig::fromJson(json(R"({"bucket": 7})")));
    // The bucket is valid in these last two records, so the wrong type of the other field is the
    // only ground for refusal.
    EXPECT_FALSE(S3ConnectionConfig::fromJson(json(R"({"bucket": "b", "endpoint": 9})")));
    EXPECT_FALSE(S3ConnectionConfig::fromJson(json(R"({"bucket": "b", "accessKeyId": true})")));
}

TEST(S3ConnectionConfig, EncodesOptionalFieldsOnlyWhenPresentAndRoundTrips)
{
    S3ConnectionConfig config;
    config.bucket = QStringLiteral("photos");
    // The empty credentials are still written, while the two unset optionals leave no key.
    // QJsonObject returns its keys sorted, hence the alphabetical list.
    EXPECT_EQ(config.toJson().keys(), (QStringList{"accessKeyId", "bucket", "region", "secretAccessKey"}));

    config.endpoint = QStringLiteral("http://127.0.0.1:9000");
    // A null string still counts as a set profile. It has to survive the round trip as present, or
    // the config would stop using profile sign-in.
    config.profileName = QString();
    EXPECT_EQ(S3ConnectionConfig::fromJson(config.toJson()), config);
    EXPECT_TRUE(config.usesProfileAuth());
}

TEST(S3ConnectionConfig, DisplaysTheBucketAndComparesEveryField)
{
    S3ConnectionConfig a;
    a.bucket = QStringLiteral("photos");
    a.accessKeyId = QStringLiteral("KEY");
    a.secretAccessKey = QStringLiteral("secret");
    S3ConnectionConfig b = a;

    EXPECT_EQ(a.displayURL(), QStringLiteral("s3://photos"));
    EXPECT_EQ(S3Provider(a).displayName(), QStringLiteral("S3: photos"));
    EXPECT_EQ(a, b);
    b.secretAccessKey = QStringLiteral("other");
    EXPECT_NE(a, b);
    // Back to an equal pair, so that the profile name alone makes the next difference.
    b = a;
    b.profileName = QStringLiteral("work");
    EXPECT_NE(a, b);
}

TEST(S3ConnectionConfig, PresetsNameTheirEndpoints)
{
    const auto minio = S3ConnectionConfig::minio(QStringLiteral("http://localhost:9000"), QStringLiteral("k"),
                                                 QStringLiteral("s"), QStringLiteral("b"));
    // The region ends up in two places, the region field and the host name: nyc3 gives
    // nyc3.digitaloceanspaces.com.
    const auto spaces = S3ConnectionConfig::doSpaces(QStringLiteral("nyc3"), QStringLiteral("k"),
                                                     QStringLiteral("s"), QStringLiteral("b"));
    const auto b2 = S3ConnectionConfig::backblazeB2(QStringLiteral("us-west-004"), QStringLiteral("id"),
                                                    QStringLiteral("app"), QStringLiteral("b"));

    EXPECT_EQ(minio.region, QStringLiteral("us-east-1"));
    EXPECT_EQ(minio.endpoint, QStringLiteral("http://localhost:9000"));
    EXPECT_EQ(spaces.endpoint, QStringLiteral("https://nyc3.digitaloceanspaces.com"));
    EXPECT_EQ(spaces.region, QStringLiteral("nyc3"));
    EXPECT_EQ(b2.endpoint, QStringLiteral("https://s3.us-west-004.backblazeb2.com"));
    EXPECT_EQ(b2.accessKeyId, QStringLiteral("id"));
    EXPECT_EQ(b2.secretAccessKey, QStringLiteral("app"));
    EXPECT_FALSE(b2.profileName);
}

}  // namespace
