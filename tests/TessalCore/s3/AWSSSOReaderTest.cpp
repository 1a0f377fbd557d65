/*
 * Checks two readers of single sign-on JSON, one for the cached login and one for the portal's
 * answer with role keys. Both take raw bytes and give an empty optional when a needed part is
 * missing. Each table pairs a text with its expected result, and the current time is passed in, so
 * the outcome does not depend on the day of the run.
 */
#include "TessalCore/s3/AWSSSOReader.h"

#include <gtest/gtest.h>

namespace awsssoReaderTest {

namespace {

const QDateTime kNow(QDate(2030, 6, 1), QTime(12, 0), Qt::UTC);

struct LoginCase
{
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* name;
    QByteArray json;
    std::optional<QByteArray> token;
};

class SSOLoginTable : public ::testing::TestWithParam<LoginCase>
{
};

TEST_P(SSOLoginTable, GivesTheTokenWhileTheLoginHolds)
{
    EXPECT_EQ(AWSSSOReader::cachedToken(GetParam().json, kNow), GetParam().token);
}

// The expired login ends exactly at kNow, so a login no longer holds at the very moment of its
// expiry. Text that is not JSON gives no token and no exception.
INSTANTIATE_TEST_SUITE_P(
    Logins, SSOLoginTable,
    ::testing::Values(
        LoginCase{"Valid", R"({"accessToken": "bearer", "expiresAt": "2100-01-01T00:00:00Z"})", "bearer"},
        LoginCase{"Expired", R"({"accessToken": "bearer", "expiresAt": "2030-06-01T12:00:00Z"})",
                  std::nullopt},
        LoginCase{"NoToken", R"({"expiresAt": "2100-01-01T00:00:00Z"})", std::nullopt},
        LoginCase{"NoJson", "bearer", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct RoleCase
{
    const char* name;
    QByteArray json;
    std::optional<AWSCredentials> keys;
};

class RoleCredentialsTable : public ::testing::TestWithParam<RoleCase>
{
};

TEST_P(RoleCredentialsTable, ReadsBothKeyPartsAndTheExpiry)
{
    EXPECT_EQ(AWSSSOReader::roleCredentials(GetParam().json), GetParam().keys);
}

// The expiration counts milliseconds since 1970: 4102444800000 is the start of 2100 in UTC.
INSTANTIATE_TEST_SUITE_P(
    Answers, RoleCredentialsTable,
    ::testing::Values(
        RoleCase{"Complete",
                 R"({"roleCredentials": {"accessKeyId": "A", "secretAccessKey": "S", "sessionToken": "T",
                     "expiration": 4102444800000}})",
                 AWSCredentials{QStringLiteral("A"), QStringLiteral("S"), QStringLiteral("T"),
                                QDateTime(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC)}},
        RoleCase{"NoSecret", R"({"roleCredentials": {"accessKeyId": "A"}})", std::nullopt},
        // No number a server sends is turned into a date beyond the calendar; such keys count as expired.
        RoleCase{"ExpiryBeyondTheCalendar",
                 R"({"roleCredentials": {"accessKeyId": "A", "secretAccessKey": "S", "expiration": 1e300}})",
                 AWSCredentials{QStringLiteral("A"), QStringLiteral("S"), QString(), std::nullopt}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace awsssoReaderTest
