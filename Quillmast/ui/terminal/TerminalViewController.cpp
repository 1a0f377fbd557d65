/*
 * Builds one terminal session with the view that draws it and pushes the user's terminal settings
 * into that view. No setting is cached here: every read makes a new TerminalConfig over the same
 * defaults store, so a changed value shows once the matching apply or update method runs again.
 * The constructor, the theme and appearance notifications and the font size methods make those
 * calls.
 */
#include "Quillmast/ui/terminal/TerminalViewController.h"

#include "Quillmast/model/terminal/TerminalConfig.h"
#include "Quillmast/ui/terminal/TerminalView.h"
#include "Quillmast/ui/theme/ThemeManager.h"

#include "TessalCore/runtime/NotificationCenter.h"

#include <QFontDatabase>
#include <QVBoxLayout>

// The initialisers depend on the order of the members: the session is built from m_services, and
// the view holds a reference to the session.
TerminalViewController::TerminalViewController(TerminalSession::Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_session(new TerminalSession(m_services, this))
    , m_view(new TerminalView(*m_session, this))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("terminalSession"));
    setAutoFillBackground(true);
    m_layout->addWidget(m_view);
    setFocusProxy(m_view);
    updateContentInset();
    applyTheme();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(this, ThemeManager::themeDidChangeNotification, nullptr, [this](const Notification&) {
        applyTheme();
        updateContentInset();
    });
    center.addObserver(this, TerminalConfig::appearanceChanged, nullptr,
                       [this](const Notification&) { applyTheme(); });
}

void TerminalViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget is shown again whenever its panel reappears, so a session that is running or has
    // ended is left as it is.
    if (!m_session->isRunning() && !m_session->isEnded())
        m_session->startTerminal();
}

void TerminalViewController::focus()
{
    if (window() && isVisible())
        m_view->setFocus(Qt::OtherFocusReason);
}

void TerminalViewController::applyTheme()
{
    const TerminalConfig config(defaults());
    const TerminalColorScheme scheme = config.activeScheme();
    // Must come before backgroundColor() is read below, or the margin around the view would keep
    // the previous scheme's colour.
    m_view->setColors(scheme);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, m_view->backgroundColor());
    setPalette(colors);

    const QString family = config.fontFamily();
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A stored family that is not installed leaves the system's fixed-pitch font in place, so Qt
    // does not substitute a font of its own choice.
    if (family != TerminalConfig::systemFontFamily && QFontDatabase::families().contains(family))
        font = QFont(family);
    font.setPointSizeF(config.fontSize());
    font.setWeight(QFont::Normal);
    m_view->setTerminalFont(font);
    applyCursorStyle();
}

void TerminalViewController::applyCursorStyle()
{
    m_view->setCursorStyle(TerminalConfig(defaults()).cursorStyle());
}

void TerminalViewController::updateContentInset()
{
    // The cast drops any fraction, so an inset of 7.9 becomes 7 pixels.
    const int inset = int(TerminalConfig(defaults()).contentInset());
    m_layout->setContentsMargins(inset, inset, inset, inset);
}

double TerminalViewController::fontSize() const
{
    return TerminalConfig(defaults()).fontSize();
}

void TerminalViewController::setFontSize(double size)
{
    TerminalConfig(defaults()).setFontSize(size);
    applyTheme();
}

void TerminalViewController::increaseFontSize()
{
    TerminalConfig(defaults()).increaseFontSize();
    applyTheme();
}

void TerminalViewController::decreaseFontSize()
{
    TerminalConfig(defaults()).decreaseFontSize();
    applyTheme();
}

void TerminalViewController::resetFontSize()
{
    TerminalConfig(defaults()).resetFontSize();
    applyTheme();
}
