#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class DualPaneController;
class PaneManager;
class TerminalSessionPanel;
class UserDefaults;
struct SFTPConnectionConfig;

// Gives each tab of each pane its own terminal session, started in the
// tab's folder, and shows the session of the active pane's active tab. On
// a tab that shows an SFTP server it offers an ssh session to that server;
// the answer holds for the run, and for the server when the user asks so.
// The sessions of closed tabs end with them.
class TerminalTabSessions : public QObject
{
    Q_OBJECT

public:
    static inline const QString perTabTerminalKey = QStringLiteral("perTabTerminal");
    static inline const QString sshChoicesKey = QStringLiteral("terminalSSHChoices");

    struct PendingChoice
    {
        QString key;
        QString fingerprint;
        bool operator==(const PendingChoice&) const = default;
    };

    TerminalTabSessions(DualPaneController& panes, TerminalSessionPanel& panel, UserDefaults& defaults,
                        QObject* parent = nullptr);

    // Once, after the panel's callbacks are installed: follows the tabs,
    // their providers and the active side from now on. Nothing when
    // "perTabTerminal" is stored false.
    void observeTerminalSessionKey();
    void applyActiveTerminalSession();
    std::optional<bool> terminalSSHChoice(const QString& key, const QString& fingerprint) const;
    // The panel's answer to the offer: "Open SSH" (openSSH), "Stay Local" or
    // "Use Local Shell"; remember keeps it for the server, else forgets it.
    void handleTerminalSSHChoice(bool openSSH, bool remember);

    const QSet<QString>& knownTerminalTabKeys() const { return m_knownTerminalTabKeys; }
    std::optional<PendingChoice> pendingTerminalSSHChoice() const { return m_pendingTerminalSSHChoice; }

    // "user@host", then ":port" when the port is not 22.
    static QString shownHost(const SFTPConnectionConfig& config);

private:
    void observe(PaneManager& pane);
    void scheduleApply();
    void closeVanishedTabSessions();
    // The stored answers by fingerprint; none when absent or mistyped.
    std::optional<QHash<QString, bool>> storedChoices() const;

    DualPaneController& m_panes;
    TerminalSessionPanel& m_panel;
    UserDefaults& m_defaults;
    QSet<QString> m_knownTerminalTabKeys;
    QHash<QString, bool> m_terminalSSHChoices;
    std::optional<PendingChoice> m_pendingTerminalSSHChoice;
    bool m_applyScheduled = false;
};
