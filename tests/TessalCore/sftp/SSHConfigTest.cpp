/*
 * Feeds small ssh config files to SSHConfig::hosts() and compares the resulting host list, order
 * included. The table writes one config text per case to a temporary folder and covers how blocks,
 * patterns and values combine. The later tests cover a missing file, includes, pipes and include
 * cycles. Expected entries are built with host(), which leaves out the fields a case does not set.
 */
#include "TessalCore/sftp/SSHConfig.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

// Unset fields stay nullopt, not empty strings, so a value that the parser should have ignored
// breaks the comparison.
SSHConfigHost host(const QString& alias, std::optional<QString> hostName = {},
                   std::optional<QString> user = {}, std::optional<qint64> port = {},
                   std::optional<QString> identityFile = {}, std::optional<QString> proxyJump = {})
{
    return SSHConfigHost{alias, hostName, user, port, identityFile, proxyJump};
}

struct ConfigCase
{
    const char* name;
    QByteArray config;
    std::vector<SSHConfigHost> expected;
};

class SSHConfigTable : public ::testing::TestWithParam<ConfigCase>
{
};

TEST_P(SSHConfigTable, ReadsTheConcreteAliases)
{
    test::ScopedHome home;
    test::TempDir dir;
    EXPECT_EQ(SSHConfig::hosts(dir.file(QStringLiteral("config"), GetParam().config)), GetParam().expected);
}

// In the first case "Host *" gives web its user, port 2200 and key, while its HostName and
// ProxyJump stay out and "~/.ssh/k" is not expanded. In the port case "ssh" is no number and does
// not count as the first value, so 2222 is taken. A Host line with no pattern leaves block a open
// for "User u"; one with "*.x" closes it, so a gets no user.
INSTANTIATE_TEST_SUITE_P(
    Configs, SSHConfigTable,
    ::testing::Values(
        ConfigCase{"StarFillsUserPortAndKeyOnly",
                   "Host *\n  User deploy\n  Port 2200\n  HostName never\n  ProxyJump never\n"
                   "  IdentityFile ~/.ssh/k\nHost web\n  HostName web.example\n",
                   {host(QStringLiteral("web"), QStringLiteral("web.example"), QStringLiteral("deploy"), 2200,
                         QStringLiteral("~/.ssh/k"))}},
        ConfigCase{"TwoPatternsShareABlock",
                   "Host a b\n  User u\n",
                   {host(QStringLiteral("a"), {}, QStringLiteral("u")),
                    host(QStringLiteral("b"), {}, QStringLiteral("u"))}},
        ConfigCase{"WildcardsAndNegationsMakeNoEntry",
                   "Host *.lan !x db? plain\n  User u\n",
                   {host(QStringLiteral("plain"), {}, QStringLiteral("u"))}},
        ConfigCase{"FirstBlockAndFirstValueWin",
                   "Host a\n  User first\n  User second\nHost a\n  User third\n  HostName h\n",
                   {host(QStringLiteral("a"), {}, QStringLiteral("first"))}},
        ConfigCase{"BadPortThenGoodPort",
                   "Host a\n  Port ssh\n  Port 2222\n",
                   {host(QStringLiteral("a"), {}, {}, 2222)}},
        ConfigCase{"CommentAfterValueIsPartOfIt",
                   "Host a\n  HostName h.example # office\n",
                   {host(QStringLiteral("a"), QStringLiteral("h.example # office"))}},
        ConfigCase{"EqualsQuotesAndCase",
                   "HOST a\n  hostname=\"h\"\n  USER = \"u\"\r\n  Port\t= 22\n",
                   {host(QStringLiteral("a"), QStringLiteral("h"), QStringLiteral("u"), 22)}},
        ConfigCase{
            "MatchBlockAppliesToNoAlias",
            "Host a\n  User u\nMatch user root\n  HostName nowhere\n  Port 1\nHost b\n  Port 3\n",
            {host(QStringLiteral("a"), {}, QStringLiteral("u")), host(QStringLiteral("b"), {}, {}, 3)}},
        ConfigCase{"HostLineWithoutPatternKeepsTheBlock",
                   "Host a\nHost\n  User u\n",
                   {host(QStringLiteral("a"), {}, QStringLiteral("u"))}},
        ConfigCase{"HostLineOfSkippedPatternsEndsTheBlock",
                   "Host a\nHost *.x\n  User u\n",
                   {host(QStringLiteral("a"))}},
        ConfigCase{"OnlyStar", "Host *\n  User u\n", {}},
        ConfigCase{"SettingsBeforeAnyHostApplyToNone", "User u\nHost a\n", {host(QStringLiteral("a"))}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SSHConfig, MissingFileGivesNothing)
{
    test::TempDir dir;
    // A missing file must give an empty list; an exception would fail the test.
    EXPECT_TRUE(SSHConfig::hosts(dir(QStringLiteral("none"))).empty());
}

TEST(SSHConfig, RelativeIncludesComeFromTheSshFolderInSortedOrder)
{
    test::ScopedHome home;
    test::TempDir unused;
    QDir(home.path()).mkpath(QStringLiteral(".ssh/conf.d"));
    // The QFile closes when the lambda returns, which flushes the content before hosts() reads it.
    const auto write = [&](const QString& name, const QByteArray& content) {
        QFile file(home.path() + QStringLiteral("/.ssh/") + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    // b.conf is written before a.conf, so the expected order cannot come from the order of
    // creation.
    write(QStringLiteral("conf.d/b.conf"), "Host fromb\n  User b\n");
    write(QStringLiteral("conf.d/a.conf"), "Host froma\n  Port 1\nHost main\n  User fromInclude\n");
    // Neither user reaches main: the one in a.conf sits in a second block for the same alias, and
    // "User after" follows the Include. It does not replace the user of fromb either.
    write(QStringLiteral("config"), "Host main\n  Include conf.d/*.conf\n  User after\nHost last\n");
    EXPECT_EQ(SSHConfig::hosts(home.path() + QStringLiteral("/.ssh/config")),
              (std::vector<SSHConfigHost>{
                  host(QStringLiteral("main")), host(QStringLiteral("froma"), {}, {}, 1),
                  host(QStringLiteral("fromb"), {}, QStringLiteral("b")), host(QStringLiteral("last"))}));
}

// Neither waits for a writer to a pipe nor reads a device without end.
TEST(SSHConfig, AnIncludedPipeOrDeviceIsSkipped)
{
    test::TempDir dir;
    const QString pipe = dir.fifo(QStringLiteral("pipe"));
    const QString config
        = dir.file(QStringLiteral("config"), "Host a\nInclude " + pipe.toUtf8() + " /dev/zero\nHost b\n");
    // Host b follows the Include line, so finding it shows that parsing goes on past the skipped
    // paths.
    EXPECT_EQ(SSHConfig::hosts(config),
              (std::vector<SSHConfigHost>{host(QStringLiteral("a")), host(QStringLiteral("b"))}));
}

TEST(SSHConfig, FilesThatIncludeEachOtherAreReadOnce)
{
    test::TempDir dir;
    // b has to name a before that file is written. The includes run from a to b, from b back to a,
    // and from a to itself, so a parser that kept no record of files read could go round without
    // end.
    dir.file(QStringLiteral("b"),
             QByteArray("Host fromb\nInclude ") + dir(QStringLiteral("a")).toUtf8() + "\n");
    const QString a = dir.file(QStringLiteral("a"),
                               QByteArray("Host froma\nInclude ") + dir(QStringLiteral("b")).toUtf8()
                                   + "\nInclude " + dir(QStringLiteral("a")).toUtf8() + "\n");
    EXPECT_EQ(SSHConfig::hosts(a),
              (std::vector<SSHConfigHost>{host(QStringLiteral("froma")), host(QStringLiteral("fromb"))}));
}

}  // namespace
