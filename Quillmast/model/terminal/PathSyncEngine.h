#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class PTYManager;
class UserDefaults;

// Couples a pane and a pipe-based shell so each follows the other's folder,
// in one or both directions, without echoing a move back where it came
// from: each side's move makes the other side's next move an echo to skip.
// Keeps the stored sync switch and direction.
class PathSyncEngine : public QObject
{
    Q_OBJECT

public:
    enum class SyncDirection { bidirectional, paneToTerminal, terminalToPane };

    static inline const QString enabledKey = QStringLiteral("PathSyncEnabled");
    static inline const QString directionKey = QStringLiteral("PathSyncDirection");

    static QString rawValue(SyncDirection direction);
    static std::optional<SyncDirection> direction(const QString& rawValue);
    static QList<SyncDirection> allCases();

    // Reads the stored switch (anything but a Boolean reads as on) and
    // stores it back; takes a stored direction only when it is exactly a
    // raw value.
    explicit PathSyncEngine(UserDefaults& defaults, QObject* parent = nullptr);

    bool isSyncEnabled() const { return m_isSyncEnabled; }
    void setSyncEnabled(bool enabled);
    SyncDirection syncDirection() const { return m_syncDirection; }
    void setSyncDirection(SyncDirection direction);

    // Asks the owner to move the pane.
    std::function<void(const QString&)> onTerminalDirectoryChange;

    void connectTerminal(PTYManager& terminal);
    void disconnectTerminal();
    void paneDidNavigate(const QString& path);

Q_SIGNALS:
    void syncEnabledChanged(bool enabled);
    void syncDirectionChanged(PathSyncEngine::SyncDirection direction);

private:
    void handleTerminalDirectoryChange(const QString& path);

    UserDefaults& m_defaults;
    QPointer<PTYManager> m_terminal;
    bool m_isSyncEnabled = true;
    SyncDirection m_syncDirection = SyncDirection::bidirectional;
    bool m_ignoreNextPaneChange = false;
    bool m_ignoreNextTerminalChange = false;
};
