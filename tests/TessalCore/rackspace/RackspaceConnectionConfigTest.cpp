/*
 * Checks that a connection config survives the way to JSON and back, that unfit JSON is refused
 * and that printing reveals no credentials. Two further checks cover the address and body of the
 * token request. record() gives the tests a config without token fields, which they then fill in
 * as needed.
 */
#include "TessalCore/rackspace/RackspaceConnectionConfig.h"
#include "TessalCore/rackspace/RackspaceIdentity.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace {

// The three empty values at the end are the token fields.
RackspaceConnectionConfig record()
{
    return {QStringLiteral("user"), QStringLiteral("key"), QStringLiteral("ord"), QStringLiteral("photos"),
            std::nullopt,           std::nullopt,          std::nullopt};
}

TEST(RackspaceConnectionConfigTest, CodesTheTokenFieldsOnlyWhenPresent)
{
    RackspaceConnectionConfig config = record();
    // QJsonObject returns its keys sorted, hence the alphabetical list. An absent token field
    // leaves out its key altogether.
    EXPECT_EQ(config.toJson().keys(), (QStringList{"apiKey", "container", "region", "username"}));
    EXPECT_EQ(RackspaceConnectionConfig::fromJson(config.toJson()), config);
    config.authToken = QStringLiteral("t");
    config.storageURL = QStringLiteral("https://storage/v1/a");
    // The 600 milliseconds must survive the round trip, or the comparison fails.
    config.tokenExpiry = QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5, 600), Qt::UTC);
    EXPECT_EQ(RackspaceConnectionConfig::fromJson(config.toJson()), config);
    EXPECT_EQ(config.displayURL(), QStringLiteral("rackspace://photos"));
}

TEST(RackspaceConnectionConfigTest, RefusesMissingOrMistypedKeys)
{
    // The first text lacks the container. The others hold a wrong type or an unreadable date,
    // which is refused even for keys that may be absent.
    for (const char* json :
         {R"({"username": "u", "apiKey": "k", "region": "r"})",
          R"({"username": 1, "apiKey": "k", "region": "r", "container": "c"})",
          R"({"username": "u", "apiKey": "k", "region": "r", "container": "c", "authToken": 5})",
          R"({"username": "u", "apiKey": "k", "region": "r", "container": "c", "tokenExpiry": "soon"})"})
        EXPECT_FALSE(RackspaceConnectionConfig::fromJson(QJsonDocument::fromJson(json).object())) << json;
}

TEST(RackspaceConnectionConfigTest, PrintsNeitherKeyNorToken)
{
    RackspaceConnectionConfig config = record();
    // Both values contain "secret", so a single search covers the two.
    config.apiKey = QStringLiteral("secret-key");
    config.authToken = QStringLiteral("secret-token");
    const std::string printed = testing::PrintToString(config);
    EXPECT_EQ(printed.find("secret"), std::string::npos) << printed;
}

TEST(RackspaceIdentityTest, SendsTheKeyCredentialsToTheTokenAddress)
{
    EXPECT_EQ(RackspaceIdentity::tokenURL(QStringLiteral("id.example:8443")),
              QUrl(QStringLiteral("https://id.example:8443/v2.0/tokens")));
    // The quote inside the key must be escaped in the body. Parsing it back proves that, and
    // comparing objects ignores the order of keys and any spacing.
    const QJsonObject body = QJsonDocument::fromJson(RackspaceIdentity::requestBody("u", "k\"ey")).object();
    EXPECT_EQ(body,
              (QJsonObject{{"auth",
                            QJsonObject{{"RAX-KSKEY:apiKeyCredentials",
                                         QJsonObject{{"username", "u"}, {"apiKey", "k\"ey"}}}}}}));
}

}  // namespace
