/*
 * Checks what an SFTPProvider and its session decide without logging in to a server: names shown
 * to the user, the option lists for ssh and sftp, the prompt target and the refusal of bad host or
 * user names. The fixture's make() builds a provider from a connection record, and the tests then
 * read the result from the provider or its session(). The refusal tests do call connect(), but
 * with tool paths at which no program exists.
 */
#include "TessalCore/sftp/SFTPProvider.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/sftp/SFTPSession.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace sftpProviderTest {

namespace {

class SFTPProviderTest : public ::testing::Test
{
protected:
    // The provider gets pointers to the fixture's settings and log, so it must not outlive the
    // test.
    SFTPProvider make(SFTPConnectionConfig config, SSHTools tools = {})
    {
        return SFTPProvider(std::move(config), QStringLiteral("~"), std::move(tools), &m_defaults, &m_log);
    }

    static SFTPConnectionConfig record(qint64 port = 22)
    {
        return SFTPConnectionConfig{QStringLiteral("db.example"), port, QStringLiteral("alice")};
    }

    // Declaration order matters here: the folder exists before the two objects that use files in
    // it, and the log goes before the settings it points to.
    test::TempDir m_files;
    UserDefaults m_defaults{m_files(QStringLiteral("defaults.json"))};
    DiagnosticLog m_log{m_files(QStringLiteral("diagnostic.log")), &m_defaults};
};

TEST_F(SFTPProviderTest, IdentityBeforeConnecting)
{
    SFTPConnectionConfig named = record();
    named.nickname = QString();
    // An empty nickname makes the display name fall back to the host; further down "Office" takes
    // its place.
    const SFTPProvider provider = make(named);
    EXPECT_EQ(provider.providerID(), QStringLiteral("sftp"));
    EXPECT_EQ(provider.scheme(), QStringLiteral("sftp"));
    EXPECT_EQ(provider.displayName(), QStringLiteral("SFTP: db.example"));
    EXPECT_EQ(provider.rootPath(), QStringLiteral("~"));
    EXPECT_FALSE(provider.isConnected());
    // Shell mode is assumed as long as no connection has been made.
    EXPECT_TRUE(provider.shellExecWorks());
    named.nickname = QStringLiteral("Office");
    EXPECT_EQ(make(named).displayName(), QStringLiteral("SFTP: Office"));
}

TEST_F(SFTPProviderTest, WatchEndsAtOnce)
{
    SFTPProvider provider = make(record());
    AsyncStream<FileSystemEvent> events = provider.watch(QStringLiteral("/"));
    // The stream has to be over already, so a loop that reads it ends without an event.
    EXPECT_FALSE(events.next());
}

TEST_F(SFTPProviderTest, HostKeyCheckingFollowsTheSetting)
{
    const SFTPProvider provider = make(record());
    EXPECT_EQ(provider.session().hostKeyArgs(),
              (QStringList{QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=accept-new")}));
    // The provider exists before the setting changes, so the value has to be looked up when the
    // options are asked for, not kept from construction.
    m_defaults.set(QStringLiteral("sshStrictHostKeyChecking"), true);
    EXPECT_EQ(provider.session().hostKeyCheckingValue(), QStringLiteral("yes"));
}

TEST_F(SFTPProviderTest, OptionsWithoutSecretUseBatchModeAndTheToolsPortOption)
{
    SSHTools tools;
    tools.leadingOptions = {QStringLiteral("-F"), QStringLiteral("/t/cfg")};
    const SFTPProvider provider = make(record(2222), tools);
    // The lists are compared in order. The caller's leading options have to come first, ahead of
    // the provider's own.
    const QStringList common{QStringLiteral("-F"), QStringLiteral("/t/cfg"),
                             QStringLiteral("-o"), QStringLiteral("ConnectTimeout=10"),
                             QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=accept-new"),
                             QStringLiteral("-o"), QStringLiteral("BatchMode=yes"),
                             QStringLiteral("-o"), QStringLiteral("NumberOfPasswordPrompts=1"),
                             QStringLiteral("-o"), QStringLiteral("ServerAliveInterval=15")};
    // The two programs spell the port differently: sftp takes -P and ssh takes -p.
    EXPECT_EQ(provider.session().sftpBaseArgs(),
              (common + QStringList{QStringLiteral("-P"), QStringLiteral("2222")}));
    EXPECT_EQ(provider.session().sshArgs(),
              (common + QStringList{QStringLiteral("-p"), QStringLiteral("2222")}));
    // Port 22 is the default and adds no option.
    EXPECT_FALSE(make(record(22)).session().sshArgs().contains(QStringLiteral("-p")));
}

TEST_F(SFTPProviderTest, OptionsWithSecretLetSshAskAndNeverHoldTheSecret)
{
    SFTPConnectionConfig config = record();
    config.password = QStringLiteral("hunter2");
    config.privateKeyPath = m_files.file(QStringLiteral("id"), "key\n");
    config.jumpHost = QStringLiteral("bastion");
    // With a password set, ssh must be free to ask for it, hence BatchMode=no. The password itself
    // may not appear among the arguments, because other users of a machine can often read the
    // command lines of running processes.
    const QStringList args = make(config).session().sftpBaseArgs();
    EXPECT_TRUE(args.contains(QStringLiteral("BatchMode=no")));
    EXPECT_FALSE(args.contains(QStringLiteral("BatchMode=yes")));
    EXPECT_FALSE(args.join(QLatin1Char(' ')).contains(QStringLiteral("hunter2")));
    EXPECT_EQ(args.mid(args.indexOf(QStringLiteral("-J")), 4),
              (QStringList{QStringLiteral("-J"), QStringLiteral("bastion"), QStringLiteral("-i"),
                           *config.privateKeyPath}));
    // An empty password is no password.
    config.password = QString();
    EXPECT_TRUE(make(config).session().sshArgs().contains(QStringLiteral("BatchMode=yes")));
}

TEST_F(SFTPProviderTest, BandwidthCapInKilobits)
{
    // The cap comes in bytes and the option counts kilobits: 1000000 * 8 / 1000 = 8000.
    EXPECT_EQ(SFTPSession::bandwidthLimitArgs(1000000),
              (QStringList{QStringLiteral("-l"), QStringLiteral("8000")}));
    // 100 bytes make 0.8 kilobits, which has to become 1 and not 0.
    EXPECT_EQ(SFTPSession::bandwidthLimitArgs(100), (QStringList{QStringLiteral("-l"), QStringLiteral("1")}));
    EXPECT_TRUE(SFTPSession::bandwidthLimitArgs(0).isEmpty());
    // Eight times this value overflows 64 bits. Only the presence of the option and a value is
    // checked.
    EXPECT_EQ(SFTPSession::bandwidthLimitArgs(std::numeric_limits<qint64>::max()).size(), 2);
}

TEST_F(SFTPProviderTest, PromptTargetIsWhatSshResolvesFromTheConfiguration)
{
    const QString config
        = m_files.file(QStringLiteral("ssh_config"),
                       "Host db.example\n  HostName 10.0.0.5\nHost aliased\n  HostKeyAlias keyname\n");
    SSHTools tools;
    tools.leadingOptions = {QStringLiteral("-F"), config};
    // The first host block replaces the address, and the target follows it. In the second block
    // the key alias takes the place of the host name.
    EXPECT_EQ(make(record(), tools).session().passwordPromptTarget(), QStringLiteral("alice@10.0.0.5"));
    SFTPConnectionConfig aliased = record();
    aliased.host = QStringLiteral("aliased");
    EXPECT_EQ(make(aliased, tools).session().passwordPromptTarget(), QStringLiteral("alice@keyname"));
    // With no ssh to ask, the target falls back to the host as it stands in the record.
    tools.ssh = m_files(QStringLiteral("no-ssh-here"));
    EXPECT_EQ(make(record(), tools).session().passwordPromptTarget(), QStringLiteral("alice@db.example"));
}

struct NameCase
{
    const char* name;
    // Spoils one part of a record that is otherwise usable.
    std::function<void(SFTPConnectionConfig&)> edit;
};

class UnsafeNames : public ::testing::TestWithParam<NameCase>
{
};

// A name from a saved record never reaches ssh as an option.
TEST_P(UnsafeNames, AreRefusedBeforeAnyToolRuns)
{
    test::TempDir files;
    SFTPConnectionConfig config{QStringLiteral("h"), 22, QStringLiteral("u")};
    GetParam().edit(config);
    SSHTools tools;
    // Nothing is created at this path, so an attempt to start a tool could not produce the reasons
    // expected below.
    tools.ssh = tools.sftp = files(QStringLiteral("must-not-run"));
    SFTPProvider provider(config, QStringLiteral("~"), tools);
    try {
        provider.connect();
        ADD_FAILURE() << "connected";
    } catch (const TessalError& error) {
        EXPECT_EQ(error.kind(), TessalError::Kind::connectionFailed);
        // The prefix ends in the dash of the refused name. For the chain "a, -oX=y" this means
        // that the members are split at the comma and lose the space before they are checked. The
        // second text belongs to the empty host.
        EXPECT_TRUE(error.reason().startsWith(QStringLiteral("Not a usable host or user name: -"))
                    || error.reason().contains(QStringLiteral("needed")))
            << error.reason().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, UnsafeNames,
    ::testing::Values(NameCase{"Host", [](auto& c) { c.host = QStringLiteral("-oProxyCommand=touch x"); }},
                      NameCase{"User", [](auto& c) { c.username = QStringLiteral("-F/tmp/evil"); }},
                      NameCase{"JumpChainMember", [](auto& c) { c.jumpHost = QStringLiteral("a, -oX=y"); }},
                      NameCase{"JumpUser",
                               [](auto& c) {
                                   // The jump host itself is fine here, which leaves the user name
                                   // as the only reason to refuse.
                                   c.jumpHost = QStringLiteral("j");
                                   c.jumpUsername = QStringLiteral("-x");
                               }},
                      NameCase{"EmptyHost", [](auto& c) { c.host = QString(); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace sftpProviderTest
