/*
 * Pins how the Google Drive, Dropbox and OneDrive connection records turn into JSON and back,
 * compare, and display themselves. The records are filled by position in one shared order:
 * account, access token, refresh token, expiry, sync folder flag. Decoding returns an optional and
 * can report a kind and a key through an error pointer, which the failure table checks row by row.
 */
#include "TessalCore/cloud/DropboxConnectionConfig.h"
#include "TessalCore/cloud/GoogleDriveConnectionConfig.h"
#include "TessalCore/cloud/OneDriveConnectionConfig.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using Kind = CloudDriveDecodingError::Kind;

// Malformed text yields an empty object and no error, so a typo in a test's JSON would look like
// missing keys.
QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// The 250 milliseconds make a round trip that keeps only whole seconds fail the comparison.
const QDateTime kExpiry(QDate(2026, 5, 6), QTime(7, 8, 9, 250), Qt::UTC);

TEST(CloudDriveConnectionConfig, ASyncFolderRecordEncodesTwoKeys)
{
    // Unset optional fields are left out of the object, not written as null. The account key
    // differs too: "email" for Google Drive, "accountId" for Dropbox.
    const GoogleDriveConnectionConfig google{QStringLiteral("a@b.c"), {}, {}, {}, true};
    EXPECT_EQ(google.toJson(), json(R"({"email":"a@b.c","useCloudStorage":true})"));
    const DropboxConnectionConfig dropbox{QStringLiteral("Local"), {}, {}, {}, true};
    EXPECT_EQ(dropbox.toJson(), json(R"({"accountId":"Local","useCloudStorage":true})"));
}

TEST(CloudDriveConnectionConfig, EveryFieldSurvivesCodingAndCompares)
{
    const OneDriveConnectionConfig full{QStringLiteral("Personal"), QStringLiteral("tok"),
                                        QStringLiteral("ref"), kExpiry, false};
    EXPECT_EQ(OneDriveConnectionConfig::fromJson(full.toJson()), full);
    // An access token without refresh token or expiry must come back with those two still unset.
    const GoogleDriveConnectionConfig bare{QStringLiteral("x"), QStringLiteral("t"), {}, {}, false};
    EXPECT_EQ(GoogleDriveConnectionConfig::fromJson(bare.toJson()), bare);
    EXPECT_FALSE(full.toJson().contains(QStringLiteral("nothing")));
}

TEST(CloudDriveConnectionConfig, NullTokensDecodeAsAbsent)
{
    // A null token, an absent one and an unknown key such as "other" are all accepted; only the
    // flag and the account are required.
    const auto oneDrive = OneDriveConnectionConfig::fromJson(
        json(R"({"accountId":"me","accessToken":null,"useCloudStorage":false,"other":1})"));
    ASSERT_TRUE(oneDrive);
    EXPECT_EQ(*oneDrive, (OneDriveConnectionConfig{QStringLiteral("me"), {}, {}, {}, false}));
    const auto dropbox = DropboxConnectionConfig::fromJson(
        json(R"({"accountId":"me","accessToken":null,"useCloudStorage":false})"));
    ASSERT_TRUE(dropbox);
    EXPECT_FALSE(dropbox->accessToken);
}

TEST(CloudDriveConnectionConfig, DecodingErrorsNameKindAndKey)
{
    struct Case
    {
        const char* text;
        Kind kind;
        const char* key;
    };
    // The rows separate three failures: a required key that is absent, one that is null, and a
    // value of the wrong type. Optional fields fail only in the last way, as with the number 5 for
    // accessToken.
    const Case cases[] = {
        {R"({"email":"a"})", Kind::keyNotFound, "useCloudStorage"},
        {R"({"accountId":"a","useCloudStorage":true})", Kind::keyNotFound, "email"},
        {R"({"email":null,"useCloudStorage":true})", Kind::valueNotFound, "email"},
        {R"({"email":3,"useCloudStorage":true})", Kind::typeMismatch, "email"},
        {R"({"email":"a","useCloudStorage":"yes"})", Kind::typeMismatch, "useCloudStorage"},
        {R"({"email":"a","accessToken":5,"useCloudStorage":true})", Kind::typeMismatch, "accessToken"},
        {R"({"email":"a","refreshToken":[],"useCloudStorage":true})", Kind::typeMismatch, "refreshToken"},
        {R"({"email":"a","tokenExpiry":"soon","useCloudStorage":true})", Kind::typeMismatch, "tokenExpiry"},
    };
    for (const Case& c : cases) {
        // A fresh error for each row keeps an earlier result from satisfying a later check.
        CloudDriveDecodingError error;
        EXPECT_FALSE(GoogleDriveConnectionConfig::fromJson(json(c.text), &error)) << c.text;
        EXPECT_EQ(error, (CloudDriveDecodingError{c.kind, QString::fromLatin1(c.key)})) << c.text;
    }
    // The error pointer may be omitted, and "email" does not stand in for the "accountId" these
    // two need.
    EXPECT_FALSE(OneDriveConnectionConfig::fromJson(json(R"({"email":"a","useCloudStorage":true})")));
    EXPECT_FALSE(DropboxConnectionConfig::fromJson(json(R"({"email":"a","useCloudStorage":true})")));
}

TEST(CloudDriveConnectionConfig, EqualityComparesEveryField)
{
    const GoogleDriveConnectionConfig base{QStringLiteral("a"), QStringLiteral("t"), QStringLiteral("r"),
                                           kExpiry, false};
    auto changed = base;
    EXPECT_EQ(changed, base);
    changed.tokenExpiry = kExpiry.addSecs(1);
    EXPECT_NE(changed, base);
    // Going back to base before each change leaves exactly one field different.
    changed = base;
    // 07:08:09 UTC becomes 08:08:09 at one hour ahead, a different clock reading of the same
    // moment.
    changed.tokenExpiry = kExpiry.toOffsetFromUtc(3600);
    EXPECT_EQ(changed, base) << "dates compare as instants";
    changed = base;
    changed.refreshToken.reset();
    EXPECT_NE(changed, base);
    changed = base;
    changed.useCloudStorage = true;
    EXPECT_NE(changed, base);
}

TEST(CloudDriveConnectionConfig, DisplayURLIsPrefixAndAccount)
{
    // An empty account leaves the bare prefix, and the space in "a b" below is not
    // percent-encoded.
    EXPECT_EQ((DropboxConnectionConfig{{}, {}, {}, {}, false}).displayURL(), QStringLiteral("dropbox://"));
    EXPECT_EQ((OneDriveConnectionConfig{QStringLiteral("a b"), {}, {}, {}, false}).displayURL(),
              QStringLiteral("onedrive://a b"));
    EXPECT_EQ((GoogleDriveConnectionConfig{QStringLiteral("x@y"), {}, {}, {}, true}).displayURL(),
              QStringLiteral("googledrive://x@y"));
}

}  // namespace
