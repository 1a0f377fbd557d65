/*
 * Builds the terminal panel and manages its sessions: terminal views kept in a hash by key, with
 * the active one shown below a fixed header. The empty key stands for a default local session,
 * which the constructor creates and closeSession falls back to, so after construction there is a
 * session under the active key. Switching hides the old view and keeps it, so its shell goes on
 * and can be shown again. The header's SSH buttons only report the answer through onSSHChoice; its
 * text and buttons change in setLocation. The Sync button writes a shared preference and posts a
 * notification, which brings the button up to date.
 */
#include "Quillmast/ui/terminal/TerminalPanelController.h"

#include "Quillmast/ui/terminal/TerminalView.h"
#include "Quillmast/ui/terminal/TerminalViewController.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"

#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

QFont smallFont(QFont::Weight weight)
{
    QFont font;
    font.setPointSizeF(11);
    font.setWeight(weight);
    return font;
}

} // namespace

// Sessions are created from m_services later on as well, so the services stay with the panel for
// its whole life.
TerminalPanelController::TerminalPanelController(TerminalSession::Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("terminalPanel"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The header comes first: setLocation and refreshSyncToggle use its widgets, and entering the
    // layout before any session puts it on top.
    buildHeader();
    setLocation(Location::local());
    // Filed under the empty key, which is also the initial active key, so this default shell
    // counts as the active session from the start.
    embed(ensureSession(QString(), TerminalSessionMode::local()).first);
    refreshSyncToggle();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The button follows the notification and not just its own click, so a change of the
    // preference made elsewhere shows here too.
    center.addObserver(this, pathSyncDidChange, nullptr, [this](const Notification&) { refreshSyncToggle(); });
    center.addObserver(this, ThemeManager::themeDidChangeNotification, nullptr,
                       [this](const Notification&) { applyTheme(); });
    // The observer hears of later theme changes; the theme that is current now has to be applied
    // directly.
    applyTheme();
}

void TerminalPanelController::buildHeader()
{
    m_headerView = new QWidget(this);
    m_headerView->setObjectName(QStringLiteral("terminalHeader"));
    m_headerView->setFixedHeight(headerHeight);
    // Without this the header would not paint the Window colour that applyTheme puts in its
    // palette.
    m_headerView->setAutoFillBackground(true);
    m_titleLabel = new QLabel(QStringLiteral("Terminal"), m_headerView);
    m_titleLabel->setFont(smallFont(QFont::Medium));
    // With no minimum and an ignored width hint, a long host name cannot force the panel wider.
    // The label is cut off instead, and its tooltip holds the full title.
    m_titleLabel->setMinimumWidth(0);
    m_titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    m_openSSHButton = new QPushButton(QStringLiteral("Open SSH"), m_headerView);
    m_stayLocalButton = new QPushButton(QStringLiteral("Stay Local"), m_headerView);
    m_rememberCheckbox = new QCheckBox(QStringLiteral("Remember for this server"), m_headerView);
    m_rememberCheckbox->setFont(smallFont(QFont::Normal));
    m_toggleSyncButton = new QPushButton(QStringLiteral("Sync"), m_headerView);
    m_toggleSyncButton->setCheckable(true);
    for (QPushButton* button : {m_openSSHButton, m_stayLocalButton, m_toggleSyncButton}) {
        button->setFont(smallFont(QFont::Normal));
        button->setFlat(true);
        // Clicking a header button must not take the keyboard focus away from the terminal.
        button->setFocusPolicy(Qt::NoFocus);
    }
    m_rememberCheckbox->setFocusPolicy(Qt::NoFocus);
    connect(m_openSSHButton, &QPushButton::clicked, this, [this] { answerSSH(true); });
    connect(m_stayLocalButton, &QPushButton::clicked, this, [this] { answerSSH(false); });
    // The clicked signal is used because setChecked does not emit it, so refreshSyncToggle can set
    // the button without writing the preference again.
    connect(m_toggleSyncButton, &QPushButton::clicked, this,
            [this](bool on) { setPathSyncEnabled(*m_services.defaults, on); });

    auto* row = new QHBoxLayout(m_headerView);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(6);
    // The title takes all the spare width, which pushes the controls to the right edge.
    row->addWidget(m_titleLabel, 1);
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_openSSHButton, m_stayLocalButton, m_rememberCheckbox, m_toggleSyncButton})
        row->addWidget(control, 0);
    m_layout->addWidget(m_headerView);
}

// Passes the answer on and changes nothing here: the header stays as it is until setLocation is
// called. Without a handler the click has no effect.
void TerminalPanelController::answerSSH(bool openSSH)
{
    // A tick can survive from an earlier offer while the box is hidden. After ticking it and
    // staying local, a later click on "Open SSH to" the host must report remember as false, hence
    // the visibility test.
    const bool remember = m_rememberCheckbox->isVisible() && m_rememberCheckbox->isChecked();
    if (onSSHChoice)
        onSSHChoice(openSSH, remember);
}

// Rewrites the header for a location; the sessions are not touched. All three SSH controls are
// hidden first, so each case shows just what it needs and local shows none.
void TerminalPanelController::setLocation(const Location& location)
{
    m_location = location;
    m_openSSHButton->hide();
    m_stayLocalButton->hide();
    m_rememberCheckbox->hide();
    QString title;
    switch (location.kind) {
    case Location::Kind::ssh:
        title = QStringLiteral("Terminal \u2014 SSH: ") + location.host;
        // The same button serves two cases under different labels, so the text is set whenever it
        // is shown. Either way a click answers false.
        m_stayLocalButton->setText(QStringLiteral("Use Local Shell"));
        m_stayLocalButton->show();
        break;
    case Location::Kind::offerSSH:
        title = QStringLiteral("This pane is on ") + location.host
              + QStringLiteral(". Open an SSH session in the terminal?");
        m_openSSHButton->setText(QStringLiteral("Open SSH"));
        m_stayLocalButton->setText(QStringLiteral("Stay Local"));
        // Each new offer starts unticked, so a choice for one server is not carried over to the
        // next.
        m_rememberCheckbox->setChecked(false);
        m_openSSHButton->show();
        m_stayLocalButton->show();
        m_rememberCheckbox->show();
        break;
    case Location::Kind::declinedSSH:
        title = QStringLiteral("Terminal \u2014 Local (pane is on ") + location.host + QLatin1Char(')');
        m_openSSHButton->setText(QStringLiteral("Open SSH to ") + location.host);
        m_openSSHButton->show();
        break;
    case Location::Kind::local:
        title = QStringLiteral("Terminal \u2014 Local");
        break;
    }
    m_titleLabel->setText(title);
    m_titleLabel->setToolTip(title);
}

// Returns the session under the key and whether it was created by this call. For an existing
// session the mode argument is ignored: it keeps the mode it was started with. The panel is the
// parent and owns the view; the hash just points to it.
std::pair<TerminalViewController*, bool> TerminalPanelController::ensureSession(const QString& key,
                                                                                const TerminalSessionMode& mode)
{
    if (TerminalViewController* existing = m_sessions.value(key))
        return {existing, false};
    auto* session = new TerminalViewController(m_services, this);
    // An explicit hide keeps the new view from appearing together with the panel; embed is what
    // shows it.
    session->hide();
    session->session().setMode(mode);
    connect(&session->session(), &TerminalSession::directoryChanged, this, [this](const QString& path) {
        if (onDirectoryChange)
            onDirectoryChange(path);
    });
    m_sessions.insert(key, session);
    return {session, true};
}

// Safe to repeat: a session already in the layout is not added again, so switching back to it just
// shows it. Hiding the previous session is left to the caller.
void TerminalPanelController::embed(TerminalViewController* session)
{
    if (m_layout->indexOf(session) < 0)
        m_layout->addWidget(session, 1);
    session->show();
}

// Switches the shown session. Asking for the active key again does nothing, even with another mode
// or path.
void TerminalPanelController::setActiveSession(const QString& key, const TerminalSessionMode& mode,
                                               const std::optional<QString>& initialPath)
{
    if (key == m_activeSessionKey && m_sessions.contains(key))
        return;
    if (TerminalViewController* current = m_sessions.value(m_activeSessionKey)) {
        current->hide();
        // Remembers the last keyed local session being left, for lastLocalSessionKey. SSH sessions
        // and the default one under the empty key do not replace it.
        if (!current->mode().isSSH() && !m_activeSessionKey.isEmpty())
            m_lastLocalSessionKey = m_activeSessionKey;
    }
    m_activeSessionKey = key;
    const auto [session, isNew] = ensureSession(key, mode);
    // An existing session's shell already has a folder of its own, so the initial path applies
    // just to a new one.
    if (isNew)
        session->session().setStartDirectory(initialPath);
    embed(session);
    refreshSyncToggle();
}

// An unknown key is ignored. Closing the active session brings back the default local one,
// creating it if needed; closing another leaves the shown session alone.
void TerminalPanelController::closeSession(const QString& key)
{
    // Taken out of the hash before the fallback below, so that closing the empty key itself builds
    // a fresh default session and does not find the old one.
    TerminalViewController* session = m_sessions.take(key);
    if (!session)
        return;
    if (m_lastLocalSessionKey == key)
        m_lastLocalSessionKey.reset();
    m_layout->removeWidget(session);
    // Deletion waits for the event loop, so a close that starts in one of the session's own
    // signals does not destroy it while it is still running code.
    session->deleteLater();
    if (key == m_activeSessionKey) {
        m_activeSessionKey.clear();
        embed(ensureSession(QString(), TerminalSessionMode::local()).first);
    }
}

TerminalViewController* TerminalPanelController::activeSession()
{
    return ensureSession(m_activeSessionKey, TerminalSessionMode::local()).first;
}

// The default session under the empty key does not count, even while its shell is running.
bool TerminalPanelController::activeSessionIsLiveLocal() const
{
    const TerminalViewController* session = m_sessions.value(m_activeSessionKey);
    return !m_activeSessionKey.isEmpty() && session && !session->mode().isSSH() && session->isRunning();
}

std::optional<QString> TerminalPanelController::activeSessionSSHFingerprint() const
{
    const TerminalViewController* session = m_sessions.value(m_activeSessionKey);
    if (!session || !session->mode().sshConfig)
        return std::nullopt;
    return session->mode().sshConfig->sessionFingerprint();
}

void TerminalPanelController::focusTerminal()
{
    activeSession()->focus();
}

void TerminalPanelController::increaseFontSize()
{
    activeSession()->increaseFontSize();
}

void TerminalPanelController::decreaseFontSize()
{
    activeSession()->decreaseFontSize();
}

void TerminalPanelController::resetFontSize()
{
    activeSession()->resetFontSize();
}

// Without a colour the width becomes 0 and the style sheet is cleared. The object name in the
// selector confines the border to the panel, so the widgets inside do not get one. A width of 2 in
// pure red gives "border: 2px solid #ff0000".
void TerminalPanelController::setKeyboardFocusHighlight(const std::optional<QColor>& color, double width)
{
    m_borderWidth = color ? width : 0;
    setStyleSheet(color ? QStringLiteral("QWidget#terminalPanel { border: %1px solid %2; }")
                              .arg(m_borderWidth)
                              .arg(color->name())
                        : QString());
}

bool TerminalPanelController::isPathSyncEnabled(const UserDefaults& defaults)
{
    return defaults.boolValue(pathSyncDefaultsKey).value_or(true);
}

// Stores first and posts second, because observers read the value back from the defaults.
void TerminalPanelController::setPathSyncEnabled(UserDefaults& defaults, bool enabled)
{
    defaults.set(pathSyncDefaultsKey, enabled);
    NotificationCenter::defaultCenter().post(pathSyncDidChange);
}

void TerminalPanelController::refreshSyncToggle()
{
    m_toggleSyncButton->setChecked(isPathSyncEnabled(*m_services.defaults));
}

// Without a current theme the colours stay as they are. The label and the checkbox get the palette
// directly, besides the header behind them.
void TerminalPanelController::applyTheme()
{
    const std::shared_ptr<const Theme> theme = ThemeManager::shared().currentTheme();
    if (!theme)
        return;
    QPalette colors = m_headerView->palette();
    colors.setColor(QPalette::Window, theme->statusBarBackground());
    colors.setColor(QPalette::WindowText, theme->statusBarForeground());
    colors.setColor(QPalette::ButtonText, theme->statusBarForeground());
    m_headerView->setPalette(colors);
    m_titleLabel->setPalette(colors);
    m_rememberCheckbox->setPalette(colors);
}
