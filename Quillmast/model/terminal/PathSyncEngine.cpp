/*
 * Passes folder changes between a pane and a shell, with one skip flag for each side. A pane move
 * enters through paneDidNavigate and becomes a cd command; a shell report arrives through the
 * callback that connectTerminal installs and goes out through onTerminalDirectoryChange. The
 * switch and the direction are written to the defaults whenever they are set.
 */
#include "Quillmast/model/terminal/PathSyncEngine.h"

#include "Quillmast/model/terminal/PTYManager.h"

#include "TessalCore/platform/UserDefaults.h"

#include <utility>

// These strings are the stored form, so changing one makes direction() reject values saved
// earlier.
QString PathSyncEngine::rawValue(SyncDirection direction)
{
    switch (direction) {
    case SyncDirection::bidirectional: return QStringLiteral("Bidirectional");
    case SyncDirection::paneToTerminal: return QStringLiteral("Pane \u2192 Terminal");
    case SyncDirection::terminalToPane: return QStringLiteral("Terminal \u2192 Pane");
    }
    return {};
}

std::optional<PathSyncEngine::SyncDirection> PathSyncEngine::direction(const QString& rawValue)
{
    for (SyncDirection candidate : allCases()) {
        if (PathSyncEngine::rawValue(candidate) == rawValue)
            return candidate;
    }
    return std::nullopt;
}

QList<PathSyncEngine::SyncDirection> PathSyncEngine::allCases()
{
    return {SyncDirection::bidirectional, SyncDirection::paneToTerminal, SyncDirection::terminalToPane};
}

PathSyncEngine::PathSyncEngine(UserDefaults& defaults, QObject* parent) : QObject(parent), m_defaults(defaults)
{
    setSyncEnabled(m_defaults.boolValue(enabledKey).value_or(true));
    if (const std::optional<QString> stored = m_defaults.string(directionKey)) {
        if (const std::optional<SyncDirection> chosen = direction(*stored))
            setSyncDirection(*chosen);
    }
}

void PathSyncEngine::setSyncEnabled(bool enabled)
{
    // Stored even when unchanged; the signal needs a real change.
    m_defaults.set(enabledKey, enabled);
    if (enabled == m_isSyncEnabled)
        return;
    m_isSyncEnabled = enabled;
    Q_EMIT syncEnabledChanged(enabled);
}

void PathSyncEngine::setSyncDirection(SyncDirection direction)
{
    m_defaults.set(directionKey, rawValue(direction));
    if (direction == m_syncDirection)
        return;
    m_syncDirection = direction;
    Q_EMIT syncDirectionChanged(direction);
}

void PathSyncEngine::connectTerminal(PTYManager& terminal)
{
    m_terminal = &terminal;
    // The callback lives in the terminal and may outlast this engine, so it checks a QPointer
    // instead of using this.
    QPointer<PathSyncEngine> engine(this);
    terminal.onDirectoryChange = [engine](const QString& path) {
        if (engine)
            engine->handleTerminalDirectoryChange(path);
    };
}

void PathSyncEngine::disconnectTerminal()
{
    if (m_terminal)
        m_terminal->onDirectoryChange = nullptr;
    m_terminal = nullptr;
}

void PathSyncEngine::paneDidNavigate(const QString& path)
{
    if (!m_isSyncEnabled || m_syncDirection == SyncDirection::terminalToPane)
        return;
    // The flag is read and cleared in one step, so it swallows a single move.
    if (std::exchange(m_ignoreNextPaneChange, false))
        return;
    // Set before the command goes out: after a pane move to /a, the shell's report of /a finds the
    // flag, clears it and goes no further.
    m_ignoreNextTerminalChange = true;
    if (m_terminal && m_terminal->isRunning())
        m_terminal->changeDirectory(path);
}

void PathSyncEngine::handleTerminalDirectoryChange(const QString& path)
{
    if (!m_isSyncEnabled || m_syncDirection == SyncDirection::paneToTerminal)
        return;
    if (std::exchange(m_ignoreNextTerminalChange, false))
        return;
    m_ignoreNextPaneChange = true;
    if (onTerminalDirectoryChange)
        onTerminalDirectoryChange(path);
}
