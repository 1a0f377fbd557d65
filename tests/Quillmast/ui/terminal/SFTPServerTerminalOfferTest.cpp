/*
 * Plays the terminal panel's SSH offer from start to finish against a test sshd: the pane goes to
 * the server, the panel offers a session, the user accepts, folders are followed in both
 * directions, and the user returns to the local shell. TerminalTabSessions handles the choice
 * between shells and its stored answer, while TerminalPaneSync carries folder changes between the
 * pane and the session shown. The panel's callbacks, set in SetUp(), feed both of them. The remote
 * profile makes the shell announce its folder, which is how the test can tell that a cd took
 * effect.
 */
#include "Quillmast/model/terminal/TerminalPaneSync.h"
#include "Quillmast/model/terminal/TerminalTabSessions.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "Quillmast/ui/terminal/TerminalPanelController.h"
#include "Quillmast/ui/terminal/TerminalView.h"
#include "Quillmast/ui/terminal/TerminalViewController.h"

#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/TessalCore/sftp/PeerAccount.h"
#include "tests/TessalCore/sftp/SFTPPeerSession.h"
#include "tests/support/SshdPeer.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

namespace {

// Milliseconds, and just an upper limit: qWaitFor returns as soon as its condition holds.
constexpr int kWait = 30000;

// Gives the whole text for failure messages. Scrollback lines have negative rows: with 100 of them
// on a screen of 24 by 80, the range runs from {-100, 0} to {23, 79}.
QString screenText(const TerminalSession& session)
{
    const TerminalEmulator& screen = session.emulator();
    return screen.text({-screen.scrollbackSize(), 0}, {screen.rows() - 1, screen.columns() - 1});
}

// A pane on the private sshd as qmpass beside the terminal panel, wired as
// the main window wires them. The remote login shell reports its folder
// (OSC 7) at each prompt when it starts in this test's folder.
class SFTPServerTerminalOfferTest : public test::PaneFixture
{
protected:
    void SetUp() override
    {
        if (!m_account.failure().isEmpty())
            QM_PEER_DID_NOT_START(m_account.failure());
        // Has to be in place before a login shell starts, since the shell reads it just once, at
        // login.
        writeProfile();
        // The space in the name makes an unquoted cd fail, so quoting is tested along the way. The
        // folder is made before handOver().
        m_account.run(QStringLiteral("mkdir"), {QStringLiteral("sub dir")});
        m_account.handOver();

        m_panel.onSSHChoice
            = [this](bool openSSH, bool remember) { m_sessions.handleTerminalSSHChoice(openSSH, remember); };
        m_panel.onDirectoryChange = [this](const QString& path) { m_sync.shellMoved(path); };
        m_sessions.observeTerminalSessionKey();
        m_panel.resize(800, 300);
        m_panel.show();
        m_panel.activateWindow();
        // The test later checks QApplication::focusWidget(), which is set only while a window of
        // the application is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_panel));
        m_sync.terminalShown();
    }

    // The peer is shared, so a profile left behind would also be read by later logins to this
    // account.
    void TearDown() override { QFile::remove(profilePath()); }

    static test::SshdPeer& peer() { return test::SshdPeer::shared(); }
    static QString profilePath()
    {
        return peer().homeOf(QStringLiteral("qmpass")) + QStringLiteral("/.profile");
    }

    void writeProfile() const
    {
        QFile profile(profilePath());
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
        // The pattern limits the special prompt to this test's folders. $PWD stands in single
        // quotes, so the shell expands it at each prompt and not once at login; after a cd, the
        // report therefore names the new folder.
        profile.write("case \"$PWD\" in */terminal-offer-*) "
                      "PS1=\"$(printf '\\033]7;file://peer')\"'$PWD'\"$(printf '\\007')\\$ \" ;; esac\n");
    }

    // A small fixed environment and temporary folders keep the local shell apart from the real
    // home. The peer's client options are passed on to the ssh tools.
    TerminalSession::Services panelServices()
    {
        TerminalSession::Services services;
        services.defaults = &m_defaults;
        services.environment.insert(QStringLiteral("HOME"), m_home.path());
        services.environment.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/bash"));
        services.environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        services.homeDir = m_home.path();
        services.dataDir = m_home.mkdir(QStringLiteral("data"));
        services.tempFolder = m_home.mkdir(QStringLiteral("private"));
        services.tools.leadingOptions = peer().clientOptions();
        return services;
    }

    PaneManager& pane() { return m_panes.leftPaneManager(); }
    // Looked up anew on each call, because accepting or leaving SSH changes the active session.
    TerminalSession& shown() { return m_panel.activeSession()->session(); }

    void showServerInPane()
    {
        // The account outlives the pane's use of its provider.
        const std::shared_ptr<TessalProvider> provider(&m_account.provider(), [](TessalProvider*) {});
        QCoro::waitFor(pane().switchProvider(provider, m_account.folder(), std::nullopt, false));
    }

    QString shownHost() const
    {
        return QStringLiteral("qmpass@") + peer().host() + QLatin1Char(':') + QString::number(peer().port());
    }

    test::PeerAccount m_account{QStringLiteral("qmpass"),
                                test::currentTestFolderName(QStringLiteral("terminal-offer-"))};
    test::TempDir m_home;
    // The order of these members matters: m_sessions and m_sync refer to the panes and the panel,
    // so they are declared after them and destroyed before them.
    DualPaneController m_panes{services()};
    TerminalPanelController m_panel{panelServices()};
    TerminalTabSessions m_sessions{m_panes, m_panel, m_defaults};
    // Takes a function rather than a session, so the sync follows the panel when it switches
    // between the local and the SSH shell.
    TerminalPaneSync m_sync{m_panes, [this] { return &m_panel.activeSession()->session(); }, m_center};
};

TEST_F(SFTPServerTerminalOfferTest, OpenSSHFollowsThePaneBothWaysAndUseLocalShellReturns)
{
    // Kept to show later that the same local session comes back, not a new one.
    TerminalViewController* local = m_panel.activeSession();
    ASSERT_TRUE(QTest::qWaitFor([&] { return local->isRunning(); }, kWait));

    showServerInPane();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_panel.location().kind == TerminalPanelLocation::Kind::offerSSH; }, kWait));
    EXPECT_EQ(m_panel.titleLabel()->text(),
              QStringLiteral("This pane is on ") + shownHost()
                  + QStringLiteral(". Open an SSH session in the terminal?"));
    // The offer alone must not replace the running local shell.
    EXPECT_EQ(m_panel.activeSession(), local);

    // Ticked before the click, because the answer and the wish to remember it are passed on
    // together.
    m_panel.rememberCheckbox()->setChecked(true);
    m_panel.openSSHButton()->click();
    // The answer is stored under the connection's fingerprint, so it belongs to this server and
    // not to the tab.
    const QString fingerprint = m_account.provider().connectionConfig().sessionFingerprint();
    EXPECT_EQ(m_defaults.value(TerminalTabSessions::sshChoicesKey).toMap(),
              (QVariantMap{{fingerprint, true}}));
    TerminalSession& ssh = shown();
    ASSERT_TRUE(ssh.mode().isSSH());
    EXPECT_EQ(m_panel.titleLabel()->text(), QString::fromUtf8("Terminal \xe2\x80\x94 SSH: ") + shownHost());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::focusWidget() == m_panel.activeSession()->terminalView(); }, kWait));
    // The login shell starts in the pane's folder and says so.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ssh.currentDirectory() == m_account.folder(); }, kWait))
        << screenText(ssh).trimmed().toStdString() << "|" << ssh.currentDirectory().toStdString() << "|"
        << ssh.processId();

    // A cd in the remote shell moves the pane.
    const QString sub = m_account.path(QStringLiteral("sub dir"));
    // The carriage return is what the Enter key sends to a terminal.
    ssh.sendText(QStringLiteral("cd 'sub dir'\r"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane().currentPath() == sub; }, kWait))
        << screenText(ssh).toStdString();

    // Moving the pane types a cd into the idle remote shell.
    QSignalSpy reports(&ssh, &TerminalSession::shellDirectoryReported);
    // The task is kept in a variable and not waited for here; the event loop run by the waits
    // below carries it on.
    auto going = pane().navigate(m_account.folder());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane().currentPath() == m_account.folder(); }, kWait));
    // The pane's own path changes first; the last folder reported by the shell shows that the
    // typed cd really ran there.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !reports.isEmpty() && reports.last().at(0).toString() == m_account.folder(); }, kWait))
        << screenText(ssh).toStdString();

    // "Use Local Shell" goes back to the tab's local shell and forgets the server.
    m_panel.stayLocalButton()->click();
    EXPECT_EQ(m_panel.activeSession(), local);
    EXPECT_TRUE(local->isVisible());
    EXPECT_EQ(m_panel.location().kind, TerminalPanelLocation::Kind::declinedSSH);
    EXPECT_EQ(m_panel.openSSHButton()->text(), QStringLiteral("Open SSH to ") + shownHost());
    // The stored answer is removed, not turned into a no, so the map ends up empty.
    EXPECT_TRUE(m_defaults.value(TerminalTabSessions::sshChoicesKey).toMap().isEmpty());
}

}  // namespace
