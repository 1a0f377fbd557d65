/*
 * Drives two panes through changes of tab, provider and side and checks which terminal session the
 * panel is told to show. A recording panel takes the place of the real one, so keys, modes,
 * folders and closings can be read back from its fields. The session tests call
 * observeTerminalSessionKey() before they change tabs or providers, and run queued events where a
 * change reaches the panel later. Answers about ssh are kept in the defaults by server
 * fingerprint, so one tab's answer can decide for a tab on the other side.
 */
#include "Quillmast/model/terminal/TerminalTabSessions.h"

#include "Quillmast/model/terminal/TerminalPaneSync.h"
#include "Quillmast/model/terminal/TerminalSession.h"
#include "Quillmast/model/terminal/TerminalSessionPanel.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/archive/ZIPProvider.h"
#include "TessalCore/core/SSHSessionAbility.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

namespace terminalTabSessionsTest {

namespace {

using Kind = TerminalPanelLocation::Kind;

// The panel's bookkeeping of sessions, with the calls it received.
class RecordingPanel : public TerminalSessionPanel
{
public:
    struct Session
    {
        TerminalSessionMode mode;
        std::optional<QString> initialPath;
    };

    // The session under the empty key exists from the start, so the test with per-tab terminals
    // off counts one session.
    RecordingPanel() { sessions.insert(QString(), {}); }

    QString activeSessionKey() const override { return active; }
    std::optional<QString> lastLocalSessionKey() const override { return lastLocal; }
    bool activeSessionIsLiveLocal() const override
    {
        return shellsRun && !active.isEmpty() && !sessions.value(active).mode.isSSH();
    }
    void setActiveSession(const QString& key, const TerminalSessionMode& mode,
                          const std::optional<QString>& initialPath) override
    {
        // A repeated request leaves lastLocal alone; without this return a local session would be
        // noted as its own predecessor.
        if (key == active && sessions.contains(key))
            return;
        // Has to run before active changes, since it notes the session being left. Going from
        // local A to ssh B to ssh C leaves A in lastLocal, because ssh sessions are passed over.
        if (!active.isEmpty() && sessions.contains(active) && !sessions.value(active).mode.isSSH())
            lastLocal = active;
        active = key;
        // An existing entry keeps the mode and folder it was made with, whatever a later call
        // passes.
        if (!sessions.contains(key))
            sessions.insert(key, {mode, initialPath});
    }
    void closeSession(const QString& key) override
    {
        // Noted even for a key without a session, so a closing too many shows up in the tests.
        closed.append(key);
        sessions.remove(key);
        if (lastLocal == key)
            lastLocal.reset();
        if (key == active)
            active.clear();
    }
    void setLocation(const TerminalPanelLocation& shown) override { location = shown; }
    void focusTerminal() override { ++focused; }

    Session activeSession() const { return sessions.value(active); }

    QHash<QString, Session> sessions;
    QString active;
    std::optional<QString> lastLocal;
    QStringList closed;
    TerminalPanelLocation location;
    int focused = 0;
    bool shellsRun = false;
};

// Members are built in the order they are declared and destroyed in reverse. m_sessions takes the
// panes, the panel and the defaults, so it has to stay after them.
class TerminalTabSessionsTest : public test::PaneFixture
{
protected:
    static SFTPConnectionConfig server(qint64 port = 22, std::optional<QString> jumpHost = std::nullopt)
    {
        SFTPConnectionConfig config;
        config.host = QStringLiteral("files.example");
        config.port = port;
        config.username = QStringLiteral("ann");
        config.jumpHost = std::move(jumpHost);
        return config;
    }

    ProviderRef sftp(const SFTPConnectionConfig& config)
    {
        return std::make_shared<SFTPProvider>(config, QStringLiteral("~"), SSHTools{}, &m_defaults, &m_log);
    }

    // The pane's active tab shows the provider; the choice follows on the GUI thread.
    void show(PaneManager& pane, ProviderRef provider, const QString& path = QStringLiteral("/srv/www"))
    {
        pane.showProvider(std::move(provider), path, std::nullopt);
        settle();
    }

    // Handles events already queued for this thread; it does not wait for work that has yet to
    // post one.
    static void settle() { QCoreApplication::processEvents(); }

    static QString idOf(const PaneManager& pane)
    {
        // Session keys carry the tab id in upper case without braces, while QUuid prints lower
        // case. The pane needs an active tab.
        return pane.activeTab()->id.toString(QUuid::WithoutBraces).toUpper();
    }

    // Serves both as the last part of an ssh session's key and as the server's key in the stored
    // answers.
    static QString fingerprint(const SFTPConnectionConfig& config) { return config.sessionFingerprint(); }

    QVariantMap storedChoices() const { return m_defaults.value(TerminalTabSessions::sshChoicesKey).toMap(); }

    PaneManager& left() { return m_panes.leftPaneManager(); }

    test::ScopedHome m_home;
    DiagnosticLog m_log{m_dir(QStringLiteral("diagnostic.log")), &m_defaults};
    DualPaneController m_panes{services()};
    RecordingPanel m_panel;
    TerminalTabSessions m_sessions{m_panes, m_panel, m_defaults};
};

TEST_F(TerminalTabSessionsTest, EachLocalTabHasItsSessionStartedInItsFolderAndClosingTheTabEndsIt)
{
    const QString folder = m_home.path() + QStringLiteral("/work");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Requests the session of the tab already open before it returns, so its key can be read
    // without settle().
    m_sessions.observeTerminalSessionKey();
    const QString first = m_panel.active;
    EXPECT_EQ(first, QStringLiteral("left:") + idOf(left()) + QStringLiteral(":local"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^left:[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}:local$"))
                    .match(first)
                    .hasMatch());
    EXPECT_EQ(m_panel.activeSession().initialPath, left().currentPath());
    EXPECT_EQ(m_panel.location, TerminalPanelLocation::local());

    left().addTab(folder);
    settle();
    // Made as the tab opens, before the pane has listed the folder.
    const QString second = QStringLiteral("left:") + idOf(left()) + QStringLiteral(":local");
    EXPECT_EQ(m_panel.active, second);
    EXPECT_EQ(m_panel.activeSession().initialPath, folder);

    left().switchTab(0);
    settle();
    EXPECT_EQ(m_panel.active, first);
    // The tab closed here is in the background; its session ends and the one on show stays.
    left().closeTab(1);
    settle();
    EXPECT_EQ(m_panel.closed, QStringList{second});
    EXPECT_EQ(m_sessions.knownTerminalTabKeys(), QSet<QString>{first});
    EXPECT_FALSE(m_panel.sessions.contains(second));

    // The other side's active tab has its own session.
    m_panes.activatePane(PaneSide::right);
    // No settle() in between: a change of side reaches the panel within activatePane().
    EXPECT_EQ(m_panel.active,
              QStringLiteral("right:") + idOf(m_panes.rightPaneManager()) + QStringLiteral(":local"));
    EXPECT_EQ(m_panel.closed, QStringList{second});
}

TEST_F(TerminalTabSessionsTest, AServerTabOffersSSHWhileTheRunningShellStays)
{
    m_sessions.observeTerminalSessionKey();
    const QString local = m_panel.active;
    // Makes the local session count as live, so the offer appears while a shell is running.
    m_panel.shellsRun = true;
    const SFTPConnectionConfig config = server(2222);
    show(left(), sftp(config));
    EXPECT_EQ(m_panel.location,
              (TerminalPanelLocation{Kind::offerSSH, QStringLiteral("ann@files.example:2222")}));
    EXPECT_EQ(m_panel.active, local);
    // One tab can own two sessions: its ssh key differs from its local key in everything after the
    // tab id.
    const QString sshKey
        = QStringLiteral("left:") + idOf(left()) + QStringLiteral(":sftp:ann@files.example:2222");
    EXPECT_EQ(m_sessions.pendingTerminalSSHChoice(),
              (TerminalTabSessions::PendingChoice{sshKey, fingerprint(config)}));

    // "Open SSH" with the box ticked: kept for the server, and the terminal takes the keyboard.
    m_sessions.handleTerminalSSHChoice(true, true);
    EXPECT_EQ(storedChoices(), (QVariantMap{{fingerprint(config), true}}));
    EXPECT_EQ(m_panel.active, sshKey);
    EXPECT_EQ(m_panel.activeSession().mode, TerminalSessionMode::ssh(config));
    EXPECT_EQ(m_panel.activeSession().initialPath, QStringLiteral("/srv/www"));
    EXPECT_EQ(m_panel.location, (TerminalPanelLocation{Kind::ssh, QStringLiteral("ann@files.example:2222")}));
    EXPECT_EQ(m_panel.focused, 1);

    // The next tab on that server opens ssh without asking.
    PaneManager& right = m_panes.rightPaneManager();
    m_panes.activatePane(PaneSide::right);
    show(right, sftp(config), QStringLiteral("/srv"));
    // Each tab gets its own session even on the same server; only the stored answer is shared.
    EXPECT_EQ(m_panel.active,
              QStringLiteral("right:") + idOf(right) + QStringLiteral(":") + fingerprint(config));
    EXPECT_EQ(m_panel.activeSession().initialPath, QStringLiteral("/srv"));
    EXPECT_EQ(m_panel.location.kind, Kind::ssh);
}

TEST_F(TerminalTabSessionsTest, StayLocalWithoutTheTickForgetsTheServerAndReturnsToTheLastLocalShell)
{
    const SFTPConnectionConfig config = server();
    m_defaults.set(TerminalTabSessions::sshChoicesKey,
                   QVariantMap{{fingerprint(config), true}, {QStringLiteral("sftp:other@h:22"), false}});
    m_sessions.observeTerminalSessionKey();
    const QString local = m_panel.active;
    show(left(), sftp(config));
    EXPECT_EQ(m_panel.location, (TerminalPanelLocation{Kind::ssh, QStringLiteral("ann@files.example")}));
    EXPECT_EQ(m_panel.lastLocal, local);

    // "Use Local Shell": this tab only, and the server's stored answer goes.
    m_sessions.handleTerminalSSHChoice(false, false);
    // Without the tick the entry is removed, not set to false, so the server counts as unanswered
    // again.
    EXPECT_EQ(storedChoices(), (QVariantMap{{QStringLiteral("sftp:other@h:22"), false}}));
    EXPECT_EQ(m_panel.location,
              (TerminalPanelLocation{Kind::declinedSSH, QStringLiteral("ann@files.example")}));
    EXPECT_EQ(m_panel.active, local);
    EXPECT_EQ(m_panel.focused, 0);
    // The question can still be read after a refusal, and its key is dereferenced here. The answer
    // false belongs to this tab, as nothing is stored for the server any more.
    EXPECT_EQ(m_sessions.terminalSSHChoice(m_sessions.pendingTerminalSSHChoice()->key, fingerprint(config)),
              false);

    // Another tab on the server is asked again.
    m_panes.activatePane(PaneSide::right);
    show(m_panes.rightPaneManager(), sftp(config));
    EXPECT_EQ(m_panel.location.kind, Kind::offerSSH);
}

TEST_F(TerminalTabSessionsTest, TheSameServerThroughAJumpHostIsAskedSeparately)
{
    const SFTPConnectionConfig direct = server();
    // Same user, host and port as direct; the jump host alone has to change the fingerprint.
    const SFTPConnectionConfig jumped = server(22, QStringLiteral("bastion.example"));
    m_defaults.set(TerminalTabSessions::sshChoicesKey, QVariantMap{{fingerprint(direct), true}});
    m_sessions.observeTerminalSessionKey();
    show(left(), sftp(jumped));
    EXPECT_NE(fingerprint(jumped), fingerprint(direct));
    EXPECT_EQ(m_panel.location.kind, Kind::offerSSH);
    // No shell runs and no other local tab was left: the tab's own local session.
    EXPECT_EQ(m_panel.active, QStringLiteral("left:") + idOf(left()) + QStringLiteral(":local"));
}

TEST_F(TerminalTabSessionsTest, MistypedStoredAnswersCountAsNoneAndAreReplacedWhenWritten)
{
    const SFTPConnectionConfig config = server();
    // A text in place of the map, a map whose answer is a text, and a list. QVariant would convert
    // the text “true” to a true bool, so the type itself has to be checked, not just the converted
    // value.
    const QList<QVariant> stored{QStringLiteral("yes"),
                                 QVariantMap{{fingerprint(config), QStringLiteral("true")}},
                                 QVariantList{true}};
    m_sessions.observeTerminalSessionKey();
    for (const QVariant& value : stored) {
        m_defaults.set(TerminalTabSessions::sshChoicesKey, value);
        EXPECT_EQ(m_sessions.terminalSSHChoice(QStringLiteral("left:X:") + fingerprint(config),
                                               fingerprint(config)),
                  std::nullopt);
    }
    // The loop leaves the list in the defaults, so the write below has to put a map in its place.
    show(left(), sftp(config));
    EXPECT_EQ(m_panel.location.kind, Kind::offerSSH);
    m_sessions.handleTerminalSSHChoice(true, true);
    EXPECT_EQ(storedChoices(), (QVariantMap{{fingerprint(config), true}}));
}

TEST_F(TerminalTabSessionsTest, AnArchiveTabGetsALocalShellWithoutAFolder)
{
    m_sessions.observeTerminalSessionKey();
    left().addTab(m_home.path());
    // Follows addTab() without settle(): the panel keeps the first folder given for a key, so a
    // session made earlier would hold the home folder.
    show(left(), std::make_shared<ZIPProvider>(m_home.path() + QStringLiteral("/a.zip")),
         QStringLiteral("/"));
    EXPECT_EQ(m_panel.location, TerminalPanelLocation::local());
    EXPECT_EQ(m_panel.active, QStringLiteral("left:") + idOf(left()) + QStringLiteral(":local"));
    EXPECT_EQ(m_panel.activeSession().initialPath, std::nullopt);
    EXPECT_EQ(m_sessions.pendingTerminalSSHChoice(), std::nullopt);
}

TEST_F(TerminalTabSessionsTest, HandlingAnAnswerWithoutAQuestionDoesNothing)
{
    m_sessions.observeTerminalSessionKey();
    // The tab shows the local disk, so nothing is asked. Both arguments are true, the case in
    // which a stored entry and a focus call would show.
    m_sessions.handleTerminalSSHChoice(true, true);
    EXPECT_FALSE(m_defaults.contains(TerminalTabSessions::sshChoicesKey));
    EXPECT_EQ(m_panel.focused, 0);
}

TEST_F(TerminalTabSessionsTest, OneSharedSessionWhenPerTabTerminalIsOff)
{
    m_defaults.set(TerminalTabSessions::perTabTerminalKey, false);
    m_sessions.observeTerminalSessionKey();
    left().addTab(m_home.path());
    settle();
    m_panes.activatePane(PaneSide::right);
    show(left(), sftp(server()));
    EXPECT_EQ(m_panel.active, QString());
    // The one entry is the empty-key session from the panel's constructor; the new tab, the other
    // side and the server tab added none.
    EXPECT_EQ(m_panel.sessions.size(), 1);
    EXPECT_TRUE(m_sessions.knownTerminalTabKeys().isEmpty());
}

// Which session and pane exchange folders: a local shell with the local
// disk, an ssh session with a pane on the same server.
TEST_F(TerminalTabSessionsTest, TheTerminalMatchesThePaneOnlyWhereBothAreOnOneMachine)
{
    TerminalSession::Services services;
    services.defaults = &m_defaults;
    services.homeDir = m_home.path();
    TerminalSession session(services);
    TerminalPaneSync sync(
        m_panes, [&session] { return &session; }, m_center);
    const SFTPConnectionConfig config = server();
    // An empty sessionServer stands for a local shell, a null paneProvider for the local disk.
    struct Row
    {
        std::optional<SFTPConnectionConfig> sessionServer;
        ProviderRef paneProvider;
        bool matches;
    };
    // The fourth row differs from the third only in the jump host, which is enough to break the
    // match. In the last row the archive's path is on the local disk, yet its pane does not match
    // a local shell.
    const Row rows[] = {
        {std::nullopt, nullptr, true},
        {config, nullptr, false},
        {config, sftp(config), true},
        {config, sftp(server(22, QStringLiteral("bastion.example"))), false},
        {std::nullopt, sftp(config), false},
        {std::nullopt, std::make_shared<ZIPProvider>(m_home.path() + QStringLiteral("/a.zip")), false},
    };
    // Kept before the loop puts other providers in the pane; rows without one show it again.
    const ProviderRef disk = left().provider();
    for (const Row& row : rows) {
        session.setMode(row.sessionServer ? TerminalSessionMode::ssh(*row.sessionServer)
                                          : TerminalSessionMode::local());
        left().showProvider(row.paneProvider ? row.paneProvider : disk, QStringLiteral("/"), std::nullopt);
        // The message gives the row counted from 0, worked out from its address, so the loop
        // variable has to be a reference.
        EXPECT_EQ(sync.terminalMatchesActivePane(), row.matches) << &row - rows;
    }
}

// A server that is none of the built-in ones and that ssh reaches with its record.
class SSHReachableServer : public test::FakeListingProvider, public SSHSessionAbility
{
public:
    explicit SSHReachableServer(SFTPConnectionConfig config)
        : m_config(std::move(config))
    {
        // Marks the provider as one that opens ssh sessions; connectionConfig() supplies the
        // record for them.
        declaredTraits.opensSSHSessions = true;
    }
    SFTPConnectionConfig connectionConfig() const override { return m_config; }

private:
    SFTPConnectionConfig m_config;
};

TEST_F(TerminalTabSessionsTest, AServerWithAnSSHRecordOpensItsSessionWithThatRecord)
{
    m_sessions.observeTerminalSessionKey();
    const SFTPConnectionConfig config = server(2200);
    show(left(), std::make_shared<SSHReachableServer>(config));
    EXPECT_EQ(m_panel.location,
              (TerminalPanelLocation{Kind::offerSSH, QStringLiteral("ann@files.example:2200")}));

    // Without the tick ssh opens for this tab just the same; the tick concerns only what is
    // stored.
    m_sessions.handleTerminalSSHChoice(true, false);

    EXPECT_EQ(m_panel.activeSession().mode, TerminalSessionMode::ssh(config));
    EXPECT_EQ(m_panel.activeSession().initialPath, QStringLiteral("/srv/www"));
}

}  // namespace

}  // namespace terminalTabSessionsTest
