/*
 * Runs SFTPProvider against a test sshd and checks how it logs in, which mode it settles on, how
 * it words failures and what a cancelled batch leaves behind. The tests share one server, while
 * the temp folder, defaults and log are made anew for each test. A test fills in a connection
 * record, makes a provider from it and calls connect(), then reads the outcome from the provider,
 * the thrown error or the log; the batch tests call runSFTPCommands() without connecting first.
 * The process helpers read /proc and so need Linux.
 */
#include "TessalCore/core/TessalError.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "tests/support/SshdPeer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <dirent.h>
#include <future>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sftpServerTest {

namespace {

using test::SshdPeer;

// A file that can't be opened gives the same empty result as an empty file. The /proc readers rely
// on this, as a process may end between being listed and being read.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The account's own ~/.ssh, which ssh would use without -F: never touched.
QString realSshFolder()
{
    const passwd* entry = ::getpwuid(::getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_dir) + QStringLiteral("/.ssh") : QString();
}

// Makes one line per file from its name, size and modification time, so a file added, removed or
// rewritten changes the text. Contents are not read and subfolders are left out. QDir sorts by
// name unless told otherwise, which keeps two snapshots of an untouched folder equal.
QString snapshotOf(const QString& folder)
{
    QString snapshot;
    QDir dir(folder);
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        snapshot += info.fileName() + QString::number(info.size()) + info.lastModified().toString()
            + QLatin1Char('\n');
    return snapshot;
}

// Pids of the children of pid, over all its threads.
QList<pid_t> childrenOf(const QString& pid)
{
    // The kernel lists under a thread only the children which that thread started, so the lists of
    // the threads are joined. A pid that is gone has no task folder and yields an empty list.
    QList<pid_t> children;
    QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QByteArray& child :
             readAll(tasks.filePath(task) + QStringLiteral("/children")).split(' ')) {
            // The kernel puts a space after each pid, so "12 15 " splits into 12, 15 and an empty
            // piece, which is dropped here.
            if (!child.trimmed().isEmpty())
                children.append(pid_t(child.trimmed().toInt()));
        }
    }
    return children;
}

// Pids of the tools this process runs: the children of their guards.
QList<pid_t> toolsOfThisProcess()
{
    // Goes two levels down: the direct children count as guards and are not returned themselves,
    // only what they started is.
    QList<pid_t> tools;
    for (const pid_t guard : childrenOf(QStringLiteral("self")))
        tools += childrenOf(QString::number(guard));
    return tools;
}

// Processes whose session is sid.
int processesInSession(pid_t sid)
{
    // Names in /proc that aren't numbers, such as sys, fail the conversion and are skipped. For a
    // process that ended after the listing getsid() gives -1, which can't match a real session.
    // One that has ended but was not yet reaped still counts.
    int count = 0;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const pid_t pid = pid_t(entry.toInt(&isPid));
        if (isPid && ::getsid(pid) == sid)
            ++count;
    }
    return count;
}

class SFTPServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_peer.isRunning())
            QM_PEER_DID_NOT_START(m_peer.failure());
    }

    // Sets no password and no key; a test adds those its login needs.
    SFTPConnectionConfig config(const QString& user) const
    {
        SFTPConnectionConfig config;
        config.host = m_peer.host();
        config.port = m_peer.port();
        config.username = user;
        return config;
    }

    // ssh keeps the first value it gets for an option and reads its command line before its
    // configuration file. An extra option therefore wins over the file, but not over the same
    // option given earlier by clientOptions().
    SSHTools tools(const QStringList& extra = {}) const
    {
        SSHTools tools;
        tools.leadingOptions = m_peer.clientOptions() + extra;
        return tools;
    }

    // The provider gets pointers to the fixture's defaults and log, so it must not outlive the
    // fixture; the tests keep it in a local variable or a temporary.
    std::unique_ptr<SFTPProvider> provider(const SFTPConnectionConfig& config, const QStringList& extra = {})
    {
        return std::make_unique<SFTPProvider>(config, QStringLiteral("~"), tools(extra), &m_defaults, &m_log);
    }

    // The reason connect() failed with, or a test failure.
    QString connectFailure(SFTPProvider& provider)
    {
        // ADD_FAILURE marks the test as failed but does not leave it. A connect that succeeds by
        // mistake thus ends in the empty return value, and the caller's search for the expected
        // words fails as well.
        try {
            provider.connect();
            ADD_FAILURE() << "connected";
        } catch (const TessalError& error) {
            EXPECT_EQ(error.kind(), TessalError::Kind::connectionFailed);
            EXPECT_FALSE(provider.isConnected());
            return error.reason();
        }
        return {};
    }

    // Flushes first because the text is read back from the file, which could otherwise lack the
    // latest lines.
    QString logText()
    {
        m_log.flush();
        return QString::fromUtf8(readAll(m_files(QStringLiteral("diagnostic.log"))));
    }

    SshdPeer& m_peer = SshdPeer::shared();
    // Has to stand before the two members below: members are built in the order they are declared,
    // and both take their paths from this folder. It also goes last, after the log and the
    // defaults are closed. The log in turn needs the defaults before it.
    test::TempDir m_files;
    UserDefaults m_defaults{m_files(QStringLiteral("defaults.json"))};
    DiagnosticLog m_log{m_files(QStringLiteral("diagnostic.log")), &m_defaults};
};

TEST_F(SFTPServerTest, PasswordUserConnectsInShellMode)
{
    SFTPConnectionConfig record = config(QStringLiteral("qmpass"));
    record.password = SshdPeer::password();
    auto sftp = provider(record);
    sftp->connect();
    EXPECT_TRUE(sftp->isConnected());
    EXPECT_TRUE(sftp->shellExecWorks());
    EXPECT_TRUE(
        logText().contains(QStringLiteral("qmpass@127.0.0.1: Unix shell found, using shell commands")));
}

TEST_F(SFTPServerTest, KeyWithPassphraseConnectsInShellMode)
{
    SFTPConnectionConfig record = config(QStringLiteral("qmkey"));
    record.privateKeyPath = m_peer.keyPath(QStringLiteral("qmkey"));
    // When a private key path is set, the password field carries the passphrase of that key.
    record.password = SshdPeer::passphrase();
    auto sftp = provider(record);
    sftp->connect();
    EXPECT_TRUE(sftp->shellExecWorks());
    // Proves the shell by using it: pwd has to print the account's home folder, compared without
    // the newline at its end.
    const CommandResult home = sftp->runSSHCommand(QStringLiteral("pwd"));
    EXPECT_EQ(home.status, 0);
    EXPECT_EQ(home.output.value_or(QString()).trimmed(), m_peer.homeOf(QStringLiteral("qmkey")));
}

TEST_F(SFTPServerTest, SftpOnlyServerConnectsInSftpOnlyMode)
{
    SFTPConnectionConfig record = config(QStringLiteral("qmsftp"));
    record.privateKeyPath = m_peer.keyPath(QStringLiteral("qmsftp"));
    auto sftp = provider(record);
    sftp->connect();
    EXPECT_TRUE(sftp->isConnected());
    // Being connected and having a usable shell are separate facts, so a server without a shell
    // still counts as connected.
    EXPECT_FALSE(sftp->shellExecWorks());
    EXPECT_TRUE(logText().contains(QStringLiteral("qmsftp@127.0.0.1: using the SFTP subsystem only")));
}

TEST_F(SFTPServerTest, ConnectsThroughTheJumpHostAlias)
{
    SFTPConnectionConfig record = config(QStringLiteral("qmsftp"));
    record.privateKeyPath = m_peer.keyPath(QStringLiteral("qmsftp"));
    // Gives a name and nothing else, unlike the next test, so whatever more the hop needs has to
    // come from the ssh client options and not from this record.
    record.jumpHost = QStringLiteral("jumphost");
    auto sftp = provider(record);
    sftp->connect();
    EXPECT_TRUE(sftp->isConnected());
}

TEST_F(SFTPServerTest, ConnectsThroughTheJumpHostWithItsOwnKey)
{
    SFTPConnectionConfig record = config(QStringLiteral("qmpass"));
    record.password = SshdPeer::password();
    // The jump host is the same server under another account. Two logins of different kinds meet
    // in one connect: the key file is for the hop, the password for the target behind it.
    record.jumpHost = m_peer.host();
    record.jumpPort = m_peer.port();
    record.jumpUsername = QStringLiteral("qmjump");
    record.jumpKeyPath = m_peer.keyPath(QStringLiteral("qmjump"));
    auto sftp = provider(record);
    sftp->connect();
    EXPECT_TRUE(sftp->shellExecWorks());
}

// The jump host asks for its own password ("qmpass@localhost's
// password:"): that prompt names another target than this connection's, so
// the secret is not given to it and the jump host refuses the login.
TEST_F(SFTPServerTest, JumpHostPasswordPromptGetsNoSecret)
{
    SFTPConnectionConfig record = config(QStringLiteral("qmpass"));
    record.password = SshdPeer::password();
    // Another name for the same server. With host() here the prompt would name the same user and
    // host as the connection itself, and its target could not tell the two logins apart.
    record.jumpHost = QStringLiteral("localhost");
    record.jumpPort = m_peer.port();
    record.jumpUsername = QStringLiteral("qmpass");
    const QString reason = connectFailure(*provider(record));
    EXPECT_TRUE(reason.contains(QStringLiteral("qmpass@localhost: Permission denied")))
        << reason.toStdString();
}

// The record and the options come from functions because the cases are put together before any
// test runs, while the port and key paths of the server are asked for only inside a test. An empty
// extraOptions stands for no further options.
struct FailureCase
{
    const char* name;
    std::function<SFTPConnectionConfig(const SshdPeer&)> record;
    std::function<QStringList(const SshdPeer&)> extraOptions;
    QString expected;
};

// Takes the parameter through WithParamInterface, since TestWithParam would bring in a second
// ::testing::Test base beside the one from SFTPServerTest.
class SFTPServerFailureTest : public SFTPServerTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(SFTPServerFailureTest, ReportsTheToolsOwnWords)
{
    const FailureCase& c = GetParam();
    auto sftp = provider(c.record(m_peer), c.extraOptions ? c.extraOptions(m_peer) : QStringList());
    const QString reason = connectFailure(*sftp);
    EXPECT_TRUE(reason.contains(c.expected)) << reason.toStdString();
    EXPECT_FALSE(reason.contains(SshdPeer::password()));
    // A failed login says nothing about the shell, so it must not switch the provider to SFTP-only
    // mode.
    EXPECT_TRUE(sftp->shellExecWorks());
}

// Stands outside the fixture because the functions in the cases have only the peer to work from.
SFTPConnectionConfig record(const SshdPeer& peer, const QString& user, std::optional<QString> password = {},
                            std::optional<QString> key = {})
{
    SFTPConnectionConfig config;
    config.host = peer.host();
    config.port = peer.port();
    config.username = user;
    config.password = std::move(password);
    config.privateKeyPath = std::move(key);
    return config;
}

// A known-hosts file of its own that holds another key for the server.
QStringList changedHostKey(const SshdPeer& peer)
{
    // Static, so that the folder outlives this call: ssh reads the file only later, when the test
    // connects.
    static test::TempDir folder;
    // For a port other than 22, ssh looks a host up as [address]:port. Under the bare address the
    // entry would not count as a changed key, and the host would pass for a new one.
    const QString path
        = folder.file(QStringLiteral("known_hosts"),
                      QStringLiteral("[127.0.0.1]:%1 ssh-ed25519 "
                                     "AAAAC3NzaC1lZDI1NTE5AAAAIFr5cGg0dfuO8w1pCZ2FWQJbhEnYy39i7EtkGO1JxlKN\n")
                          .arg(peer.port())
                          .toUtf8());
    return {QStringLiteral("-o"), QStringLiteral("UserKnownHostsFile=") + path};
}

// The expected texts are words of ssh, except in MissingPassphrase, where the provider's own
// advice comes first and ssh's words follow in brackets. A wrong passphrase ends in "Permission
// denied" too, because the key stays locked and can't be offered as proof.
INSTANTIATE_TEST_SUITE_P(
    Failures, SFTPServerFailureTest,
    ::testing::Values(
        FailureCase{
            "WrongPassword",
            [](const SshdPeer& p) { return record(p, QStringLiteral("qmpass"), QStringLiteral("wrong")); },
            {},
            QStringLiteral("Permission denied")},
        FailureCase{"WrongPassphrase",
                    [](const SshdPeer& p) {
                        return record(p, QStringLiteral("qmkey"), QStringLiteral("wrong"),
                                      p.keyPath("qmkey"));
                    },
                    {},
                    QStringLiteral("Permission denied")},
        FailureCase{
            "MissingPassphrase",
            [](const SshdPeer& p) { return record(p, QStringLiteral("qmkey"), {}, p.keyPath("qmkey")); },
            {},
            QStringLiteral("This private key is passphrase-protected — enter its passphrase in the "
                           "Password field. (ssh: ")},
        FailureCase{"UnknownHost",
                    [](const SshdPeer& p) {
                        SFTPConnectionConfig config
                            = record(p, QStringLiteral("qmpass"), QStringLiteral("x"));
                        // Names ending in .invalid are reserved and don't resolve, so the connect
                        // fails before any login and the password "x" is never used.
                        config.host = QStringLiteral("no-such-host.invalid");
                        return config;
                    },
                    {},
                    QStringLiteral("Could not resolve hostname no-such-host.invalid")},
        FailureCase{"RefusedPort",
                    [](const SshdPeer& p) {
                        SFTPConnectionConfig config
                            = record(p, QStringLiteral("qmpass"), QStringLiteral("x"));
                        // Nothing is expected to listen on port 1, so the connection is refused
                        // before a password is asked for.
                        config.port = 1;
                        return config;
                    },
                    {},
                    QStringLiteral("Connection refused")},
        FailureCase{
            "ChangedHostKey",
            [](const SshdPeer& p) { return record(p, QStringLiteral("qmsftp"), {}, p.keyPath("qmsftp")); },
            changedHostKey, QStringLiteral("Host key verification failed")}),
    [](const auto& info) { return std::string(info.param.name); });

// One connect with a wrong password costs the account one failed login,
// not one per probe or per prompt.
TEST_F(SFTPServerTest, WrongPasswordIsTriedOnce)
{
    // Counts in the server's log, which shows every refusal, while the client reports only the end
    // result. The log is shared by the tests of this server, so the difference between two counts
    // matters and not the count itself.
    const auto failedLogins = [&] {
        return readAll(m_peer.folder() + QStringLiteral("/sshd.log")).count("Failed password for qmlock");
    };
    const qsizetype before = failedLogins();
    SFTPConnectionConfig record = config(QStringLiteral("qmlock"));
    record.password = QStringLiteral("wrong");
    const QString reason = connectFailure(*provider(record));
    EXPECT_TRUE(reason.contains(QStringLiteral("qmlock@127.0.0.1: Permission denied")))
        << reason.toStdString();
    EXPECT_EQ(failedLogins() - before, 1);
}

TEST_F(SFTPServerTest, NewHostKeyIsAcceptedAndLoggedUnlessStrict)
{
    const QString knownHosts = m_files.file(QStringLiteral("empty_known_hosts"));
    const QStringList options{QStringLiteral("-o"), QStringLiteral("UserKnownHostsFile=") + knownHosts};
    const QString realSsh = realSshFolder();
    const QString before = snapshotOf(realSsh);
    SFTPConnectionConfig key = config(QStringLiteral("qmsftp"));
    key.privateKeyPath = m_peer.keyPath(QStringLiteral("qmsftp"));

    // The strict attempt has to come first. The later one stores the key in the known-hosts file,
    // after which the host would no longer be new and strict checking would let it pass.
    m_defaults.set(QStringLiteral("sshStrictHostKeyChecking"), true);
    EXPECT_TRUE(
        connectFailure(*provider(key, options)).contains(QStringLiteral("Host key verification failed")));

    // Without the setting the same options now accept the key, and ssh writes it to the file named
    // in them.
    m_defaults.remove(QStringLiteral("sshStrictHostKeyChecking"));
    provider(key, options)->connect();
    EXPECT_TRUE(readAll(knownHosts).contains("ssh-ed25519"));
    EXPECT_TRUE(logText().contains(
        QStringLiteral("qmsftp@127.0.0.1: new host key accepted: [127.0.0.1]:%1 ED25519 SHA256:")
            .arg(m_peer.port())))
        << logText().toStdString();
    // Had the options not reached ssh, the new key would have gone to the account's own
    // known_hosts and changed the snapshot.
    EXPECT_EQ(snapshotOf(realSsh), before);
}

// sftp prints its meter on a terminal once the batch turns it on; the
// meter's byte counts drive the progress.
TEST_F(SFTPServerTest, BatchOnATerminalReportsTheMeter)
{
    SFTPConnectionConfig record = config(QStringLiteral("qmsftp"));
    record.privateKeyPath = m_peer.keyPath(QStringLiteral("qmsftp"));
    const QString source = m_files.file(QStringLiteral("upload.bin"), QByteArray(1024 * 1024, 'x'));
    auto sftp = provider(record);
    QStringList segments;
    QList<double> fractions;
    SFTPBatchOptions batch;
    batch.usePTY = true;
    // The meter's byte counts are measured against this total, so it has to equal the file's size
    // for the last fraction to be 1.0.
    batch.progressTotalBytes = 1024 * 1024;
    batch.onSegment = [&](const QString& segment) { segments.append(segment); };
    batch.progress = [&](double fraction) { fractions.append(fraction); };
    // In batch mode sftp starts with its meter off, and progress toggles it, so that line has to
    // come before the put.
    const CommandResult result = sftp->runSFTPCommands(
        {QStringLiteral("progress"), QStringLiteral("put ") + source + QStringLiteral(" upload.bin")}, batch);
    ASSERT_EQ(result.status, 0) << result.error.value_or(QString()).toStdString();
    EXPECT_EQ(QFileInfo(m_peer.homeOf(QStringLiteral("qmsftp")) + QStringLiteral("/upload.bin")).size(),
              1024 * 1024);
    const bool sawMeter = std::any_of(segments.begin(), segments.end(), [](const QString& segment) {
        return segment.contains(QStringLiteral("100%")) && segment.contains(QStringLiteral("upload.bin"));
    });
    EXPECT_TRUE(sawMeter) << segments.join(QLatin1Char('|')).toStdString();
    // An ASSERT, since last() must not be called on an empty list.
    ASSERT_FALSE(fractions.isEmpty());
    EXPECT_DOUBLE_EQ(fractions.last(), 1.0);
}

TEST_F(SFTPServerTest, PausedThenCancelledBatchLeavesNoProcess)
{
    SFTPConnectionConfig record = config(QStringLiteral("qmsftp"));
    record.privateKeyPath = m_peer.keyPath(QStringLiteral("qmsftp"));
    const QString source = m_files.file(QStringLiteral("slow.bin"), QByteArray(4 * 1024 * 1024, 'y'));
    auto sftp = provider(record);
    auto token = std::make_shared<TransferCancellationToken>();
    std::promise<void> transferring;
    std::once_flag once;
    SFTPBatchOptions batch;
    batch.usePTY = true;
    // At 64 KiB per second the 4 MiB would take 64 seconds, so the batch is still running when it
    // is paused and looked at.
    batch.limitBytesPerSec = 64 * 1024;
    batch.token = token;
    batch.onSegment = [&](const QString& segment) {
        // The meter's first percentage shows that the transfer is under way. Only that one acts,
        // because set_value() throws when called a second time.
        if (segment.contains(QLatin1Char('%')))
            std::call_once(once, [&] {
                // Pauses before it signals, so the waiting thread finds the batch already paused.
                token->pause();
                transferring.set_value();
            });
    };
    // runSFTPCommands() returns only when the batch has ended, so it runs on a thread of its own
    // while this one inspects the processes and cancels.
    auto run = std::async(std::launch::async, [&] {
        return sftp->runSFTPCommands({QStringLiteral("progress"), QStringLiteral("put ") + source}, batch);
    });
    transferring.get_future().wait();
    pid_t session = -1;
    // The comm entry holds the short process name and a newline, hence trimmed(). The session id
    // is read from sftp, and the ssh it started is then found through the same session.
    for (pid_t child : toolsOfThisProcess()) {
        if (readAll(QStringLiteral("/proc/%1/comm").arg(child)).trimmed() == "sftp")
            session = ::getsid(child);
    }
    ASSERT_GT(session, 0);
    EXPECT_GE(processesInSession(session), 2);  // sftp and its ssh
    token->cancel();
    const CommandResult result = run.get();
    // A cancelled batch comes back as a result with status -1 and a text, not as an exception, and
    // the cancel has to get through although the token is paused.
    EXPECT_EQ(result.status, -1);
    EXPECT_EQ(result.error, QStringLiteral("Cancelled"));
    // Counted right after the call returned, with no waiting: the processes have to be gone and
    // reaped by then.
    EXPECT_EQ(processesInSession(session), 0);
}

}  // namespace

}  // namespace sftpServerTest
