#pragma once

#include <QObject>
#include <QString>

#include <functional>

class DualPaneController;
class NotificationCenter;
class TerminalSession;
struct Notification;

// Keeps the shown terminal session and the active pane in one folder while
// sync is on: the pane follows the shell's own moves, and the pane's folder
// is handed to the shell when the terminal is shown and whenever the pane
// moves. A local session matches a pane on the local disk, an ssh session
// a pane on the same server (by its session fingerprint).
class TerminalPaneSync : public QObject
{
    Q_OBJECT

public:
    // The session the terminal panel shows.
    using SessionSource = std::function<TerminalSession*()>;

    TerminalPaneSync(DualPaneController& panes, SessionSource shownSession, NotificationCenter& notifications,
                     QObject* parent = nullptr);

    bool terminalMatchesActivePane() const;
    // The terminal was shown: its shell takes the active pane's folder.
    void terminalShown();
    void terminalHidden() { m_terminalVisible = false; }
    // The shown session's shell moved on its own.
    void shellMoved(const QString& path);

private:
    void onPaneStateDidChange(const Notification& notification);

    DualPaneController& m_panes;
    SessionSource m_shownSession;
    bool m_terminalVisible = false;
    QString m_lastSyncedTerminalPath;
};
