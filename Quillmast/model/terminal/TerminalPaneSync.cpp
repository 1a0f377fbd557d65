/*
 * Passes folder changes both ways between the active pane and the shown terminal session.
 * terminalShown and the pane-state notification hand the pane's path to the session, while
 * shellMoved navigates the pane; no folder crosses over unless session and pane match. The path
 * last taken from the pane is remembered, so notifications that leave the folder unchanged send
 * nothing.
 */
#include "Quillmast/model/terminal/TerminalPaneSync.h"

#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/pane/PaneNotifications.h"
#include "Quillmast/model/terminal/PaneSSHServer.h"
#include "Quillmast/model/terminal/TerminalSession.h"
#include "Quillmast/model/window/DualPaneController.h"

#include "TessalCore/runtime/NotificationCenter.h"

TerminalPaneSync::TerminalPaneSync(DualPaneController& panes, SessionSource shownSession,
                                   NotificationCenter& notifications, QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_shownSession(std::move(shownSession))
{
    notifications.addObserver(this, PaneNotifications::paneStateDidChange, nullptr,
                              [this](const Notification& notification) { onPaneStateDidChange(notification); });
}

bool TerminalPaneSync::terminalMatchesActivePane() const
{
    const TerminalSession* session = m_shownSession();
    if (!session)
        return false;
    const PaneManager& pane = m_panes.activePaneManager();
    if (pane.isLocalProvider())
        return !session->mode().isSSH();
    // A pane location that yields no server matches no session, and neither does a session without
    // an ssh configuration.
    const std::optional<SFTPConnectionConfig> server = paneSSHServer(pane.location());
    return server && session->mode().sshConfig
        && session->mode().sshConfig->sessionFingerprint() == server->sessionFingerprint();
}

void TerminalPaneSync::terminalShown()
{
    m_terminalVisible = true;
    m_lastSyncedTerminalPath = m_panes.activePaneManager().currentPath();
    if (terminalMatchesActivePane())
        m_shownSession()->changeDirectory(m_lastSyncedTerminalPath);
}

void TerminalPaneSync::shellMoved(const QString& path)
{
    if (!terminalMatchesActivePane())
        return;
    // The pane's own notification may then offer this path back; changeDirectory drops it when it
    // already is the session's current directory.
    auto navigating = m_panes.activePaneManager().navigate(path);
    Q_UNUSED(navigating);
}

void TerminalPaneSync::onPaneStateDidChange(const Notification& notification)
{
    PaneManager& active = m_panes.activePaneManager();
    // The manager is compared by address, so a state change in the inactive pane never moves the
    // shell.
    if (!m_terminalVisible || notification.object != &active || !terminalMatchesActivePane())
        return;
    if (active.currentPath() == m_lastSyncedTerminalPath)
        return;
    m_lastSyncedTerminalPath = active.currentPath();
    m_shownSession()->changeDirectory(m_lastSyncedTerminalPath);
}
