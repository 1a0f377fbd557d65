/*
 * Declares the panel that keeps terminal sessions by key and shows the active one, behind the
 * TerminalSessionPanel interface. Which session is shown and what the header says are separate:
 * setActiveSession does not touch the location and setLocation does not touch the sessions, so a
 * caller that moves to another place sets both. The two callbacks report back what the user or a
 * shell did and may be left empty.
 */
#pragma once

#include "Quillmast/model/terminal/TerminalSession.h"
#include "Quillmast/model/terminal/TerminalSessionPanel.h"

#include <QColor>
#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TerminalViewController;

// The terminal below the panes: sessions under text keys, one shown at a
// time under a 24-pixel header that says where the terminal runs and
// carries the SSH offer and the Sync toggle.
class TerminalPanelController : public QWidget, public TerminalSessionPanel
{
    Q_OBJECT

public:
    using Location = TerminalPanelLocation;

    static inline const QString pathSyncDefaultsKey = QStringLiteral("PathSyncEnabled");
    // Posted by setPathSyncEnabled after the value is stored, so an observer that reads the
    // preference gets the new one.
    static inline const QString pathSyncDidChange = QStringLiteral("PathSyncEnabledDidChange");
    static constexpr int headerHeight = 24;

    explicit TerminalPanelController(TerminalSession::Services services = TerminalSession::Services::standard(),
                                     QWidget* parent = nullptr);

    // Creates a missing session hidden and without making it active; the flag is true when it was
    // created by this call.
    std::pair<TerminalViewController*, bool> ensureSession(const QString& key, const TerminalSessionMode& mode);
    // The mode and path matter just when the key has no session yet.
    void setActiveSession(const QString& key, const TerminalSessionMode& mode,
                          const std::optional<QString>& initialPath) override;
    void closeSession(const QString& key) override;
    void setLocation(const Location& location) override;
    Location location() const { return m_location; }

    // Empty while the default local session is shown.
    QString activeSessionKey() const override { return m_activeSessionKey; }
    // Set when a keyed local session is left for another one, and cleared when that session is
    // closed.
    std::optional<QString> lastLocalSessionKey() const override { return m_lastLocalSessionKey; }
    // The shown session, made local when missing.
    TerminalViewController* activeSession();
    bool activeSessionIsLiveLocal() const override;
    // Nothing for a session without an SSH configuration.
    std::optional<QString> activeSessionSSHFingerprint() const;
    int sessionCount() const { return int(m_sessions.size()); }

    // Called for a click on either SSH button; the header does not change by itself.
    std::function<void(bool openSSH, bool remember)> onSSHChoice;
    // Told when a session's shell moved on its own to another folder.
    std::function<void(const QString& path)> onDirectoryChange;

    void focusTerminal() override;
    void increaseFontSize();
    void decreaseFontSize();
    void resetFontSize();
    // No colour removes the border and makes focusBorderWidth 0.
    void setKeyboardFocusHighlight(const std::optional<QColor>& color, double width);
    double focusBorderWidth() const { return m_borderWidth; }

    // Absent or not a Boolean reads as on; writing posts the change.
    static bool isPathSyncEnabled(const UserDefaults& defaults);
    static void setPathSyncEnabled(UserDefaults& defaults, bool enabled);

    QLabel* titleLabel() const { return m_titleLabel; }
    QPushButton* openSSHButton() const { return m_openSSHButton; }
    QPushButton* stayLocalButton() const { return m_stayLocalButton; }
    QCheckBox* rememberCheckbox() const { return m_rememberCheckbox; }
    QPushButton* toggleSyncButton() const { return m_toggleSyncButton; }

private:
    void buildHeader();
    void embed(TerminalViewController* session);
    void answerSSH(bool openSSH);
    void applyTheme();
    void refreshSyncToggle();

    TerminalSession::Services m_services;
    // The views are children of the panel, which deletes them; closeSession takes a view out
    // before scheduling its deletion.
    QHash<QString, TerminalViewController*> m_sessions;
    QString m_activeSessionKey;
    std::optional<QString> m_lastLocalSessionKey;
    Location m_location;
    QWidget* m_headerView = nullptr;
    QLabel* m_titleLabel = nullptr;
    QPushButton* m_openSSHButton = nullptr;
    QPushButton* m_stayLocalButton = nullptr;
    QCheckBox* m_rememberCheckbox = nullptr;
    QPushButton* m_toggleSyncButton = nullptr;
    QVBoxLayout* m_layout = nullptr;
    double m_borderWidth = 0;
};
