/*
 * Hosts the outline and links it to the model, the actions and the window. The outline reports
 * through two callbacks set in the constructor: one passes a row's item to the model, the other
 * gives the keyboard focus back. Context menu requests run through contextMenuAt to the actions,
 * which plan the entries and later perform the chosen one. The focus highlight and the theme both
 * end in updateFrame, which makes room for the border that paintEvent draws.
 */
#include "Quillmast/ui/sidebar/SidebarView.h"

#include "Quillmast/model/sidebar/SidebarActions.h"
#include "Quillmast/model/sidebar/SidebarModel.h"
#include "Quillmast/ui/sidebar/SidebarContextMenu.h"
#include "Quillmast/ui/sidebar/SidebarOutlineView.h"
#include "Quillmast/ui/sidebar/SidebarRowDelegate.h"
#include "Quillmast/ui/theme/ApplicationPalette.h"
#include "Quillmast/ui/theme/Theme.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

SidebarView::SidebarView(SidebarModel& model, KeyboardShortcutSettings& shortcuts, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_outline(new SidebarOutlineView(model, shortcuts, this))
{
    setObjectName(QStringLiteral("sidebarView"));
    setAutoFillBackground(true);
    // A view does not own its delegate, so the outline is made its parent to have it deleted.
    m_outline->setItemDelegate(new SidebarRowDelegate(m_outline));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_outline);
    // The callbacks live in the outline, a child that is destroyed after this class's own members;
    // the guarded pointer is there for a call that comes too late.
    const QPointer<SidebarView> self(this);
    m_outline->onActivateRow = [self](const QModelIndex& row) {
        if (self)
            self->m_model.handleItemSelection(self->m_model.itemAt(row));
    };
    m_outline->onExitFocus = [self] {
        if (self && self->onExitKeyboardFocus)
            self->onExitKeyboardFocus();
    };
}

void SidebarView::setActions(SidebarActions* actions)
{
    m_actions = actions;
    m_outline->setContextMenuPolicy(Qt::CustomContextMenu);
    // UniqueConnection keeps a second call of setActions from opening two menus per click.
    connect(m_outline, &QWidget::customContextMenuRequested, this, &SidebarView::showContextMenu,
            Qt::UniqueConnection);
}

SidebarContextMenu* SidebarView::contextMenuAt(const QPoint& point)
{
    if (!m_actions)
        return nullptr;
    // The point is in viewport coordinates. Below the last row the index is invalid and is passed
    // on as such.
    const QList<SidebarMenuEntry> entries = m_actions->menuFor(m_outline->indexAt(point));
    if (entries.isEmpty())
        return nullptr;
    // The menu holds on to the actions that planned it, even if setActions replaces them while it
    // is open.
    const QPointer<SidebarActions> actions = m_actions;
    return new SidebarContextMenu(
        entries,
        [actions](const SidebarMenuEntry& entry) {
            if (actions)
                actions->perform(entry);
        },
        this);
}

void SidebarView::showContextMenu(const QPoint& point)
{
    SidebarContextMenu* menu = contextMenuAt(point);
    if (!menu)
        return;
    // popup returns at once, so the menu must delete itself; otherwise each one would stay until
    // this view, its parent, is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_outline->viewport()->mapToGlobal(point));
}

void SidebarView::focusOutline()
{
    if (window())
        m_outline->setFocus(Qt::ShortcutFocusReason);
    m_outline->seedSelection();
}

void SidebarView::setKeyboardFocusHighlight(const std::optional<QColor>& color, double width)
{
    m_focusColor = color;
    m_focusWidth = width;
    updateFrame();
}

QColor SidebarView::sidebarBackground(const Theme& theme)
{
    const QColor background = theme.backgroundColor().toRgb();
    // Darkens by 5 per cent: 200 becomes 190, and 255 becomes 242.
    const auto blend = [](int channel) { return int(std::lround(channel * 0.95)); };
    return QColor(blend(background.red()), blend(background.green()), blend(background.blue()),
                  background.alpha());
}

void SidebarView::applyTheme(const Theme& theme)
{
    QPalette colors = QApplication::palette();
    // Without a preferred appearance the application's own colours stand, and the theme's
    // background is not used.
    if (const std::optional<Appearance> appearance = theme.preferredAppearance()) {
        colors = ApplicationPalette::palette(*appearance);
        m_background = sidebarBackground(theme);
    } else {
        m_background = colors.color(QPalette::Window);
    }
    // Window fills this widget and Base the outline's viewport, so both must match.
    colors.setColor(QPalette::Window, m_background);
    colors.setColor(QPalette::Base, m_background);
    setPalette(colors);
    m_outline->setPalette(colors);
    updateFrame();
    m_outline->viewport()->update();
}

void SidebarView::updateFrame()
{
    // Rounded up so the rows never lie under the border: a width of 1.5 gives a margin of 2.
    const int margin = m_focusColor ? int(std::ceil(m_focusWidth)) : 0;
    layout()->setContentsMargins(margin, margin, margin, margin);
    layout()->activate();
    update();
}

// Drawn here rather than by a style sheet, which would replace the palette.
void SidebarView::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!m_focusColor || m_focusWidth <= 0)
        return;
    QPainter painter(this);
    // The pen is centred on its path; moving in by half its width keeps the whole stroke inside
    // the widget.
    const double half = m_focusWidth / 2;
    painter.setPen(QPen(*m_focusColor, m_focusWidth));
    painter.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
}
