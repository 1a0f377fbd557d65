/*
 * Keeps three things in step: the m_isVisible flag, the stored setting and the slot widget that
 * the split lays out. Changes after construction go through setVisibleFlag, which writes flag and
 * setting together. The flag records the wish and m_hasView whether there is anything to show, so
 * the slot stays hidden until setView has run. updateVisibility brings all three in line with the
 * current theme.
 */
#include "Quillmast/ui/window/SidebarPanel.h"

#include "Quillmast/model/window/SplitLayout.h"
#include "Quillmast/ui/sidebar/SidebarView.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/MainSplit.h"
#include "TessalCore/platform/UserDefaults.h"

#include <QApplication>
#include <QFrame>
#include <QLayout>
#include <QSplitter>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString sidebarVisibleKey = QStringLiteral("sidebarVisible");

}  // namespace

SidebarPanel::SidebarPanel(Services services, QWidget* body)
    : QObject(body)
    , m_services(std::move(services))
    , m_body(body)
    , m_slot(new QFrame(body))
{
    // A missing setting counts as shown and is written back at once.
    m_isVisible = m_services.defaults->boolValue(sidebarVisibleKey).value_or(true);
    m_services.defaults->set(sidebarVisibleKey, m_isVisible);
    m_slot->setObjectName(QStringLiteral("sidebarSlot"));
    m_slot->setFrameShape(QFrame::NoFrame);
    m_slot->setMinimumWidth(int(SplitLayout::minimumSidebarWidth));
    m_slot->setMaximumWidth(int(SplitLayout::maximumSidebarWidth));
    m_slot->hide();
}

void SidebarPanel::setView(QWidget* view)
{
    auto* layout = qobject_cast<QVBoxLayout*>(m_slot->layout());
    if (!layout) {
        layout = new QVBoxLayout(m_slot);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    if (m_content && m_content != view) {
        // m_sidebar is a plain pointer, so it is cleared before the widget it points to goes away.
        if (m_content == m_sidebar)
            m_sidebar = nullptr;
        // Deletion waits for the event loop, so the old view is still valid for removeWidget.
        m_content->deleteLater();
        layout->removeWidget(m_content);
    }
    m_content = view;
    layout->addWidget(view);
    m_hasView = true;
    m_slot->setVisible(m_isVisible);
    m_services.split->replaceSidebar();
}

void SidebarPanel::setSidebar(SidebarView* sidebar)
{
    setView(sidebar);
    m_sidebar = sidebar;
    sidebar->onExitKeyboardFocus = [self = QPointer(this)] {
        if (self)
            self->m_services.focusPanes();
    };
    // Runs after m_sidebar is set, because it also applies the theme to the sidebar.
    updateVisibility();
}

void SidebarPanel::setVisibleFlag(bool visible)
{
    m_isVisible = visible;
    m_services.defaults->set(sidebarVisibleKey, visible);
}

// A sidebar squeezed to 50 or less is about to vanish: its width is not worth keeping.
void SidebarPanel::rememberWidth()
{
    if (m_slot->isVisible() && m_slot->width() > 50)
        m_services.defaults->set(SplitLayout::sidebarWidthKey, double(m_slot->width()));
}

void SidebarPanel::showAtRememberedWidth()
{
    setVisibleFlag(true);
    // Without a view the wish is recorded but the slot stays hidden.
    m_slot->setVisible(m_hasView);
    m_services.split->moveSidebarDivider(int(std::lround(SplitLayout::sidebarShowWidth(*m_services.defaults))));
}

void SidebarPanel::relayout()
{
    m_body->layout()->activate();
}

void SidebarPanel::show()
{
    if (m_isVisible || m_services.themes->currentTheme()->supportsRetroEffects())
        return;
    showAtRememberedWidth();
    relayout();
}

void SidebarPanel::hide()
{
    if (!m_isVisible)
        return;
    // Has to come before the slot is hidden, since rememberWidth skips a slot that is not visible.
    rememberWidth();
    setVisibleFlag(false);
    m_slot->hide();
    relayout();
    QWidget* focus = QApplication::focusWidget();
    // Focus moves to the panes only if nothing holds it or the slot does; a widget elsewhere keeps
    // it.
    if (!focus || focus == m_slot || m_slot->isAncestorOf(focus))
        m_services.focusPanes();
}

void SidebarPanel::toggle()
{
    if (m_isVisible)
        hide();
    else
        show();
}

void SidebarPanel::focus()
{
    if (!m_isVisible)
        show();
    // Checked again because show() does nothing under a retro theme.
    if (m_sidebar && m_slot->isVisible())
        m_sidebar->focusOutline();
}

void SidebarPanel::updateVisibility()
{
    const std::shared_ptr<const Theme> theme = m_services.themes->currentTheme();
    // Read before setVisibleFlag(false) below overwrites it: a stored true becomes false for a
    // moment and is then put back, while m_isVisible stays false.
    const std::optional<bool> stored = m_services.defaults->boolValue(sidebarVisibleKey);
    if (theme->supportsRetroEffects()) {
        rememberWidth();
        m_slot->hide();
        setVisibleFlag(false);
        // The user's choice outlives the retro theme.
        m_services.defaults->set(sidebarVisibleKey, stored.value_or(true));
    } else if (stored.value_or(true)) {
        // A split with no width yet has no room to place the divider in, so only the flag and the
        // slot are set.
        if (m_services.split->view()->width() > 0) {
            showAtRememberedWidth();
        } else {
            setVisibleFlag(true);
            m_slot->setVisible(m_hasView);
        }
    } else {
        setVisibleFlag(false);
        m_slot->hide();
    }
    if (m_sidebar)
        m_sidebar->applyTheme(*theme);
    relayout();
}
