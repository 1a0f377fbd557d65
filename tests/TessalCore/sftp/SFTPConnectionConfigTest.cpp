/*
 * Checks what is derived from an SFTP connection config: the ssh target, the session fingerprint,
 * the display URL, the arguments for a jump host, equality and the JSON form. Most tests take the
 * config from base() and change only the fields they are about. Optional fields that are unset and
 * those that are set but empty differ in equality and in JSON, while an empty jump host counts as
 * no jump host.
 */
#include "TessalCore/sftp/SFTPConnectionConfig.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <functional>

namespace {

// Returns a fresh copy each time, so a test can edit its own. The port is not 22, which makes it
// visible wherever a text should carry it.
SFTPConnectionConfig base()
{
    SFTPConnectionConfig config;
    config.host = QStringLiteral("example.com");
    config.port = 2222;
    config.username = QStringLiteral("alice");
    return config;
}

TEST(SFTPConnectionConfig, DerivedTextsWithoutJumpHost)
{
    const SFTPConnectionConfig config = base();
    EXPECT_EQ(config.sshTarget(), QStringLiteral("alice@example.com"));
    EXPECT_EQ(config.sessionFingerprint(), QStringLiteral("sftp:alice@example.com:2222"));
    EXPECT_EQ(config.displayURL(), QStringLiteral("sftp://alice@example.com:2222"));
}

TEST(SFTPConnectionConfig, DerivedTextsWithJumpHost)
{
    SFTPConnectionConfig config = base();
    config.jumpHost = QStringLiteral("bastion");
    // With no jump user or port set, the fingerprint still has both places: nothing before the @,
    // and 22 as the port.
    EXPECT_EQ(config.sessionFingerprint(), QStringLiteral("sftp:alice@example.com:2222|via:@bastion:22"));
    EXPECT_EQ(config.displayURL(), QStringLiteral("sftp://alice@example.com:2222 via @bastion"));
    config.jumpUsername = QStringLiteral("bob");
    config.jumpPort = 2200;
    EXPECT_EQ(config.sessionFingerprint(),
              QStringLiteral("sftp:alice@example.com:2222|via:bob@bastion:2200"));
    // The display text leaves the jump port out even when it is not 22, so two routes can look
    // alike here and still have different fingerprints.
    EXPECT_EQ(config.displayURL(), QStringLiteral("sftp://alice@example.com:2222 via bob@bastion"));
}

TEST(SFTPConnectionConfig, EmptyJumpHostCountsAsNone)
{
    SFTPConnectionConfig config = base();
    // Set but empty, which is not the same as unset. The jump user and key left behind must not
    // produce a route on their own.
    config.jumpHost = QString();
    config.jumpUsername = QStringLiteral("bob");
    config.jumpKeyPath = QStringLiteral("/k");
    EXPECT_TRUE(config.jumpHostArgs(QStringLiteral("accept-new")).isEmpty());
    EXPECT_FALSE(config.sessionFingerprint().contains(QStringLiteral("|via:")));
}

// The edit turns a base() config into the case, and the expected list holds the complete ssh
// arguments.
struct JumpCase
{
    const char* name;
    std::function<void(SFTPConnectionConfig&)> edit;
    QStringList expected;
};

class JumpHostArgsTable : public ::testing::TestWithParam<JumpCase>
{
};

TEST_P(JumpHostArgsTable, BuildsTheRoute)
{
    SFTPConnectionConfig config = base();
    GetParam().edit(config);
    // The ssh path and the extra options show up only in the ProxyCommand form; the -J form
    // returns neither.
    EXPECT_EQ(config.jumpHostArgs(QStringLiteral("accept-new"), QStringLiteral("/usr/bin/ssh"),
                                  {QStringLiteral("-F"), QStringLiteral("/t/ssh config")}),
              GetParam().expected);
}

// Without a jump key the route is a plain -J. That option has no place for a key file, so a key
// leads to a ProxyCommand that runs a second ssh.
INSTANTIATE_TEST_SUITE_P(
    Routes, JumpHostArgsTable,
    ::testing::Values(
        JumpCase{"PlainHost",
                 [](auto& c) { c.jumpHost = QStringLiteral("bastion"); },
                 {QStringLiteral("-J"), QStringLiteral("bastion")}},
        JumpCase{"UserAndPort",
                 [](auto& c) {
                     c.jumpHost = QStringLiteral("bastion");
                     c.jumpUsername = QStringLiteral("bob");
                     c.jumpPort = 2200;
                 },
                 {QStringLiteral("-J"), QStringLiteral("bob@bastion:2200")}},
        JumpCase{"Port22LeftOut",
                 [](auto& c) {
                     c.jumpHost = QStringLiteral("bastion");
                     c.jumpPort = 22;
                 },
                 {QStringLiteral("-J"), QStringLiteral("bastion")}},
        JumpCase{"ChainIgnoresUserAndPort",
                 [](auto& c) {
                     // A comma makes this a chain whose hops carry their own users and ports, so
                     // bob and 2200 are dropped. The blank after the comma goes too, which keeps
                     // the list one argument.
                     c.jumpHost = QStringLiteral("a, b@c:2");
                     c.jumpUsername = QStringLiteral("bob");
                     c.jumpPort = 2200;
                 },
                 {QStringLiteral("-J"), QStringLiteral("a,b@c:2")}},
        JumpCase{"KeyGivesProxyCommand",
                 [](auto& c) {
                     c.jumpHost = QStringLiteral("bastion");
                     c.jumpUsername = QStringLiteral("bob");
                     c.jumpPort = 2200;
                     // The port moves from the host text to -p. The outer ssh fills in %h and %p
                     // with the target's host and port, and -W joins the second ssh's input and
                     // output to that address.
                     c.jumpKeyPath = QStringLiteral("/keys/jump");
                 },
                 {QStringLiteral("-o"),
                  QStringLiteral("ProxyCommand='/usr/bin/ssh' '-F' '/t/ssh config' -i '/keys/jump' "
                                 "-o StrictHostKeyChecking=accept-new -p 2200 -W %h:%p 'bob@bastion'")}},
        JumpCase{"QuotesInKeyAndHost",
                 [](auto& c) {
                     // With a key the comma no longer means a chain: the whole text becomes one
                     // quoted host. Quoting matters because ssh hands a ProxyCommand to a shell.
                     // Port 22 leaves -p out.
                     c.jumpHost = QStringLiteral("it's, a chain");
                     c.jumpPort = 22;
                     c.jumpKeyPath = QStringLiteral("/k/o'key");
                 },
                 {QStringLiteral("-o"),
                  QStringLiteral("ProxyCommand='/usr/bin/ssh' '-F' '/t/ssh config' -i '/k/o'\\''key' "
                                 "-o StrictHostKeyChecking=accept-new -W %h:%p 'it'\\''s, a chain'")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SFTPConnectionConfig, EqualityCountsPasswordAndNilVersusEmpty)
{
    SFTPConnectionConfig a = base();
    SFTPConnectionConfig b = base();
    EXPECT_EQ(a, b);
    b.password = QStringLiteral("pw");
    EXPECT_NE(a, b);
    // Takes the password away again, so that the nickname is the only difference below.
    b = base();
    a.nickname = QString();
    EXPECT_NE(a, b);
    // Canonically equivalent names are the same server.
    a = base();
    b = base();
    // One side has a single code point, the other an e followed by a combining accent, so
    // comparing the strings unit by unit would call them different.
    a.username = QStringLiteral("jos\u00e9");
    b.username = QStringLiteral("jose\u0301");
    EXPECT_EQ(a, b);
}

TEST(SFTPConnectionConfig, JsonRoundTripsAndLeavesNilKeysOut)
{
    SFTPConnectionConfig config = base();
    config.password = QStringLiteral("pw");
    config.jumpPort = 2200;
    // An empty nickname has to be written as a key, or it would come back unset and the round trip
    // would fail the comparison. The password has to survive as well, since equality counts it.
    config.nickname = QString();
    const QJsonObject json = config.toJson();
    EXPECT_FALSE(json.contains(QStringLiteral("privateKeyPath")));
    EXPECT_TRUE(json.contains(QStringLiteral("nickname")));
    EXPECT_EQ(SFTPConnectionConfig::fromJson(json), config);
}

TEST(SFTPConnectionConfig, JsonNeedsHostPortAndUser)
{
    const auto parse = [](const char* text) {
        // Text that is not valid JSON turns into an empty object here and so reads like a config
        // with its fields missing.
        return SFTPConnectionConfig::fromJson(QJsonDocument::fromJson(QByteArray(text)).object());
    };
    EXPECT_FALSE(parse(R"({"host":"h","username":"u"})"));
    // A port written as text is refused, not converted.
    EXPECT_FALSE(parse(R"({"host":"h","port":"22","username":"u"})"));
    // A null value reads as unset, and an unknown key is ignored.
    const auto minimal = parse(R"({"host":"h","port":22,"username":"u","jumpHost":null,"extra":1})");
    ASSERT_TRUE(minimal);
    EXPECT_EQ(*minimal, (SFTPConnectionConfig{QStringLiteral("h"), 22, QStringLiteral("u")}));
    EXPECT_FALSE(minimal->password);
    EXPECT_FALSE(minimal->jumpHost);
}

}  // namespace
