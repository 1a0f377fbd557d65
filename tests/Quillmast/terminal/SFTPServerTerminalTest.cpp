/*
 * Logs in to a private sshd through TerminalSession, once by password and once by key, and reads
 * the results off the emulated screen. The fixture builds each session from temporary folders and
 * the peer's client options. Since ssh answers in its own time, the tests send a command and then
 * poll the screen for its output, with the event loop running.
 */
#include "Quillmast/model/terminal/TerminalSession.h"

#include "TessalCore/platform/UserDefaults.h"
#include "tests/support/PeerRequired.h"
#include "tests/support/SshdPeer.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace sftpServerTerminalTest {

namespace {

// Milliseconds, the unit of QTest::qWaitFor.
constexpr int kWait = 30000;

// ssh sessions to the private sshd, with its client options.
class SFTPServerTerminalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!peer().isRunning())
            QM_PEER_DID_NOT_START(peer().failure());
    }

    static test::SshdPeer& peer() { return test::SshdPeer::shared(); }

    // The session gets a pointer to m_defaults, so it must not outlive the fixture; the tests hold
    // it in a local variable, which goes first.
    std::unique_ptr<TerminalSession> makeSession(const SFTPConnectionConfig& config)
    {
        TerminalSession::Services services;
        services.defaults = &m_defaults;
        services.environment.insert("HOME", m_home.path());
        services.environment.insert("PATH", "/usr/bin:/bin");
        services.homeDir = m_home.path();
        services.dataDir = m_home.mkdir("data");
        services.tempFolder = m_home.mkdir("private");
        services.tools.leadingOptions = peer().clientOptions();
        auto session = std::make_unique<TerminalSession>(services);
        session->setMode(TerminalSessionMode::ssh(config));
        return session;
    }

    static SFTPConnectionConfig account(const QString& user)
    {
        SFTPConnectionConfig config;
        config.host = peer().host();
        config.port = peer().port();
        config.username = user;
        return config;
    }

    // Rows above the screen have negative numbers, so this starts at the oldest scrollback line
    // and ends at the last cell of the screen.
    static QString screenText(const TerminalSession& session)
    {
        const TerminalEmulator& screen = session.emulator();
        return screen.text({-screen.scrollbackSize(), 0}, {screen.rows() - 1, screen.columns() - 1});
    }

    static bool shows(const TerminalSession& session, const QString& text)
    {
        return QTest::qWaitFor([&] { return screenText(session).contains(text); }, kWait);
    }

    // QDir::Hidden is needed to count files whose names start with a dot.
    QStringList askpassFiles() const { return QDir(m_home("private")).entryList(QDir::Files | QDir::Hidden); }

    // Declared before m_defaults, whose file path comes from it.
    test::TempDir m_home;
    UserDefaults m_defaults{m_home("defaults.json"), std::chrono::hours(24)};
};

TEST_F(SFTPServerTerminalTest, PasswordLoginStartsInTheFolderAndReconnectsOnReturn)
{
    // The apostrophe makes the test fail if the folder reaches the remote shell without proper
    // quoting.
    const QString folder = peer().homeOf("qmpass") + "/it's";
    QDir().mkpath(folder);
    SFTPConnectionConfig config = account("qmpass");
    config.password = test::SshdPeer::password();
    auto session = makeSession(config);
    session->setStartDirectory(folder);
    QSignalSpy ended(session.get(), &TerminalSession::processEnded);
    session->startTerminal();
    ASSERT_TRUE(session->isRunning());
    // The one file in the private folder exists while the session runs and must be gone once it
    // has ended.
    EXPECT_EQ(askpassFiles().size(), 1);

    // The terminal's echo of this command still reads at:$(pwd), so only the shell's answer can
    // match "at:" plus the folder.
    session->sendText("echo \"at:$(pwd)\"\n");
    ASSERT_TRUE(shows(*session, "at:" + folder)) << screenText(*session).toStdString();
    session->sendText("exit\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ended.isEmpty(); }, kWait));
    EXPECT_TRUE(askpassFiles().isEmpty());
    EXPECT_TRUE(screenText(*session).contains(QString::fromUtf8(
        "[ssh session ended \xe2\x80\x94 press Return to reconnect]")));
    EXPECT_EQ(TerminalSession::endedNotice.size(), 62);
    EXPECT_TRUE(session->isEnded());

    // Once the session has ended, ordinary text does not start it again; the carriage return below
    // does.
    session->sendText("letters");
    EXPECT_FALSE(session->isRunning());
    session->sendToProcess("\r");
    ASSERT_TRUE(session->isRunning());
    EXPECT_FALSE(session->isEnded());
    // A different word from the first run, because shows() also reads old output that is still on
    // the screen or in the scrollback.
    session->sendText("echo \"again:$(pwd)\"\n");
    EXPECT_TRUE(shows(*session, "again:" + folder));
}

TEST_F(SFTPServerTerminalTest, KeyLoginWithItsPassphrase)
{
    SFTPConnectionConfig config = account("qmkey");
    config.privateKeyPath = peer().keyPath("qmkey");
    // With a private key set, the password field carries the key's passphrase.
    config.password = test::SshdPeer::passphrase();
    auto session = makeSession(config);
    session->startTerminal();
    session->sendText("echo \"user:$(id -un)\"\n");
    EXPECT_TRUE(shows(*session, "user:qmkey")) << screenText(*session).toStdString();
}

} // namespace

}  // namespace sftpServerTerminalTest
