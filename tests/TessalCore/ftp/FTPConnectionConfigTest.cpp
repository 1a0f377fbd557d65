/*
 * Checks the texts that FTPConnectionConfig derives for display, for curl's URL and for curl's
 * login, then its JSON form and its equality. The config() helper builds the records, with
 * defaults for plain FTP on port 21, so a case spells out just what differs. A recurring point is
 * the optional password: absent and empty give the same login text, but they are different values
 * when compared.
 */
#include "TessalCore/ftp/FTPConnectionConfig.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

FTPConnectionConfig config(const char* user, std::optional<QString> password, bool tls = false,
                           qint64 port = 21, const char* host = "h")
{
    // Aggregate initialization goes by position, so this order must match the order of the
    // struct's fields.
    return FTPConnectionConfig{QString::fromUtf8(host), port, QString::fromUtf8(user), std::move(password),
                               tls};
}

struct TextCase
{
    const char* label;
    FTPConnectionConfig config;
    // Shows "ftps" whenever TLS is on, whatever the port, and leaves out the password. The user is
    // dropped for exactly "anonymous" but kept for "Anonymous".
    const char* displayURL;
    // Carries no user at all. TLS on port 21 stays "ftp" here although displayURL says "ftps". A
    // bare IPv6 host gains brackets, "fe80::1" becoming "[fe80::1]", while "[::1]" is not
    // bracketed twice.
    const char* baseURL;
    // User and password joined by a colon, which stays even without a password ("bob:"). Later
    // colons are left alone, as in "bob:a:b", because curl splits at the first one. An anonymous
    // user's own password wins over the built-in one.
    const char* userArg;
};

class FTPConnectionConfigTexts : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(FTPConnectionConfigTexts, DerivedTexts)
{
    const TextCase& c = GetParam();
    EXPECT_EQ(c.config.displayURL(), QString::fromUtf8(c.displayURL));
    EXPECT_EQ(c.config.baseURL(), QString::fromUtf8(c.baseURL));
    EXPECT_EQ(c.config.curlUserArg(), QString::fromUtf8(c.userArg));
}

// Only the user argument ignores letter case for "anonymous"; port 990 alone
// means TLS from the first byte.
INSTANTIATE_TEST_SUITE_P(
    Records, FTPConnectionConfigTexts,
    ::testing::Values(
        TextCase{"named", config("bob", QStringLiteral("pw")), "ftp://bob@h:21", "ftp://h:21", "bob:pw"},
        TextCase{"namedNoPassword", config("bob", std::nullopt), "ftp://bob@h:21", "ftp://h:21", "bob:"},
        TextCase{"namedEmptyPassword", config("bob", QString()), "ftp://bob@h:21", "ftp://h:21", "bob:"},
        TextCase{"anonymousWithPassword", config("anonymous", QStringLiteral("x")), "ftp://h:21",
                 "ftp://h:21", "anonymous:x"},
        TextCase{"capitalAnonymous", config("Anonymous", std::nullopt), "ftp://Anonymous@h:21", "ftp://h:21",
                 "Anonymous:quillmast@example.com"},
        TextCase{"tlsOn990", config("bob", std::nullopt, true, 990), "ftps://bob@h:990", "ftps://h:990",
                 "bob:"},
        TextCase{"tlsOn21", config("bob", std::nullopt, true, 21), "ftps://bob@h:21", "ftp://h:21", "bob:"},
        TextCase{"colonInPassword", config("bob", QStringLiteral("a:b")), "ftp://bob@h:21", "ftp://h:21",
                 "bob:a:b"},
        TextCase{"ipv6Literal", config("bob", std::nullopt, true, 990, "fe80::1"), "ftps://bob@[fe80::1]:990",
                 "ftps://[fe80::1]:990", "bob:"},
        TextCase{"ipv6Bracketed", config("bob", std::nullopt, false, 21, "[::1]"), "ftp://bob@[::1]:21",
                 "ftp://[::1]:21", "bob:"},
        TextCase{"ipv4", config("bob", std::nullopt, false, 2121, "127.0.0.1"), "ftp://bob@127.0.0.1:2121",
                 "ftp://127.0.0.1:2121", "bob:"}),
    [](const auto& info) { return std::string(info.param.label); });

QJsonObject parse(const char* json)
{
    // Malformed text becomes an empty object rather than an error, so a test that expects a
    // rejection needs well-formed JSON to show anything.
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

TEST(FTPConnectionConfigCoding, RoundTripsWithAndWithoutPassword)
{
    for (const auto& password : {std::optional<QString>(QStringLiteral("p\"w")), std::optional<QString>()}) {
        const FTPConnectionConfig original = config("bob", password, true, 2121);
        const QJsonObject json = original.toJson();
        // An absent password leaves the key out instead of writing null.
        EXPECT_EQ(json.contains(QStringLiteral("password")), password.has_value());
        EXPECT_EQ(FTPConnectionConfig::fromJson(json), original);
    }
}

TEST(FTPConnectionConfigCoding, RequiredKeysAndTypesAreChecked)
{
    // The four rejected records have, in order: no useTLS, a port given as text, a number where a
    // boolean belongs, and "Host" with a capital letter.
    EXPECT_FALSE(FTPConnectionConfig::fromJson(parse(R"({"host":"h","port":21,"username":"u"})")));
    EXPECT_FALSE(
        FTPConnectionConfig::fromJson(parse(R"({"host":"h","port":"21","username":"u","useTLS":false})")));
    EXPECT_FALSE(FTPConnectionConfig::fromJson(parse(R"({"host":"h","port":21,"username":"u","useTLS":0})")));
    EXPECT_FALSE(
        FTPConnectionConfig::fromJson(parse(R"({"Host":"h","port":21,"username":"u","useTLS":false})")));
    // Unlike the required keys, a null password is accepted and read as no password.
    const auto nullPassword = FTPConnectionConfig::fromJson(
        parse(R"({"host":"h","port":21,"username":"u","useTLS":false,"password":null})"));
    ASSERT_TRUE(nullPassword);
    EXPECT_FALSE(nullPassword->password);
}

TEST(FTPConnectionConfigEquality, APasswordChangeMakesAnotherServer)
{
    EXPECT_EQ(config("u", std::nullopt), config("u", std::nullopt));
    // Absent and empty differ here, even though both log in with the same text.
    EXPECT_NE(config("u", std::nullopt), config("u", QString()));
    EXPECT_NE(config("u", QStringLiteral("a")), config("u", QStringLiteral("b")));
    EXPECT_NE(config("u", std::nullopt, false), config("u", std::nullopt, true));
}

}  // namespace
