/*
 * Draws one tab of a strip and turns mouse input into the callbacks for selecting, closing and
 * reordering, each called with the tab's own index. A press records where the pointer started, a
 * move beyond the threshold turns it into a drag, and the release decides between a click and a
 * drop. The tab never changes the strip's order itself: after a drop it returns to its old place
 * and reports the new index. The colours are chosen in updateAppearance() and used by the next
 * paint.
 */
#include "Quillmast/ui/pane/TabItemView.h"

#include "Quillmast/ui/theme/SystemColors.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeFonts.h"
#include "Quillmast/ui/theme/ThemeManager.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolButton>

#include <cmath>

namespace {

// In pixels, and it has to be exceeded: a shift of 4 is still a click, 5 starts a drag.
constexpr int dragThreshold = 4;
constexpr double dimmedCloseButton = 0.6;

QColor blendedColor(const QColor& from, const QColor& to, double fraction)
{
    const auto mix = [fraction](double a, double b) { return a + (b - a) * fraction; };
    return QColor::fromRgbF(float(mix(from.redF(), to.redF())), float(mix(from.greenF(), to.greenF())),
                            float(mix(from.blueF(), to.blueF())), from.alphaF());
}

}  // namespace

TabItemView::TabItemView(const QString& title, int index, bool isActive, bool isLoading, bool canClose,
                         ThemeManager& themes, QWidget* parent)
    : QWidget(parent)
    , m_themes(themes)
    , m_index(index)
    , m_canClose(canClose)
    , m_isActiveTab(isActive)
{
    setFixedHeight(24);
    setMinimumWidth(80);
    setMaximumWidth(200);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_titleLabel = new QLabel(title, this);
    m_titleLabel->setFont(ThemeFonts::systemFont(11, QFont::Medium));
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setMinimumWidth(1);
    // The title's length has no say in the tab's width; a long title is clipped instead of pushing
    // the tab wider.
    m_titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    m_loadingIndicator = new QLabel(QStringLiteral("\u27F3"), this);
    m_loadingIndicator->setAccessibleName(QStringLiteral("Loading"));
    m_loadingIndicator->setFixedSize(16, 16);
    m_loadingIndicator->setAlignment(Qt::AlignCenter);
    m_loadingIndicator->setVisible(isLoading);

    m_closeButton = new QToolButton(this);
    m_closeButton->setAutoRaise(true);
    m_closeButton->setFixedSize(16, 16);
    m_closeButton->setIcon(QIcon::fromTheme(QStringLiteral("window-close"),
                                            style()->standardIcon(QStyle::SP_TitleBarCloseButton)));
    m_closeButton->setAccessibleName(QStringLiteral("Close tab"));
    m_closeButton->setToolTip(QStringLiteral("Close tab"));
    // The loading indicator and the close button take turns: a loading tab shows no close button.
    m_closeButton->setVisible(canClose && !isLoading);
    // The button owns the effect. It must be installed before the first call of
    // setCloseButtonOpacity(), which relies on it.
    m_closeButton->setGraphicsEffect(new QGraphicsOpacityEffect(m_closeButton));
    setCloseButtonOpacity(dimmedCloseButton);
    connect(m_closeButton, &QToolButton::clicked, this, [this] {
        if (onClose)
            onClose(m_index);
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 4, 0);
    row->setSpacing(2);
    row->addWidget(m_titleLabel, 1);
    row->addWidget(m_loadingIndicator);
    row->addWidget(m_closeButton);
    updateAppearance();
}

QString TabItemView::title() const
{
    return m_titleLabel->text();
}

bool TabItemView::isLoading() const
{
    // isHidden() reads the indicator's own flag; isVisible() would also be false as long as the
    // window is not shown.
    return !m_loadingIndicator->isHidden();
}

void TabItemView::setActiveTab(bool active)
{
    m_isActiveTab = active;
    updateAppearance();
}

void TabItemView::setPaneActive(bool active)
{
    m_isPaneActive = active;
    updateAppearance();
}

void TabItemView::updateAppearance()
{
    const std::shared_ptr<const Theme> theme = m_themes.currentTheme();
    QColor title;
    // The accent colour needs both flags. The active tab of an inactive pane gets the muted
    // selection colour instead.
    if (m_isActiveTab && m_isPaneActive) {
        m_background = systemColor(SystemColor::selectedContentBackground);
        title = Qt::white;
    } else if (m_isActiveTab) {
        m_background = systemColor(SystemColor::unemphasizedSelectedContentBackground);
        title = systemColor(SystemColor::label);
    } else {
        // Modern darkens its inactive tabs on a dark palette; every other look lightens them.
        const bool darken = theme->id() == QStringLiteral("modern") && isDarkPalette(palette());
        m_background = blendedColor(theme->headerBackgroundColor(), darken ? Qt::black : Qt::white, 0.1);
        title = systemColor(SystemColor::secondaryLabel);
    }
    QPalette colors = m_titleLabel->palette();
    colors.setColor(QPalette::WindowText, title);
    m_titleLabel->setPalette(colors);
    update();
}

void TabItemView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Rounded only where the tab meets the list below it.
    const QRectF area = rect();
    const double radius = 4;
    QPainterPath shape;
    shape.moveTo(area.topLeft());
    shape.lineTo(area.topRight());
    shape.lineTo(area.right(), area.bottom() - radius);
    shape.quadTo(area.bottomRight(), QPointF(area.right() - radius, area.bottom()));
    shape.lineTo(area.left() + radius, area.bottom());
    shape.quadTo(area.bottomLeft(), QPointF(area.left(), area.bottom() - radius));
    shape.closeSubpath();
    painter.fillPath(shape, m_background);
}

bool TabItemView::isOnCloseButton(const QPoint& point) const
{
    // The margin of 4 pixels makes the 16-pixel button a 24-pixel target, so a near miss does not
    // select or drag the tab.
    return m_canClose && m_closeButton->geometry().adjusted(-4, -4, 4, 4).contains(point);
}

void TabItemView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || isOnCloseButton(event->position().toPoint()))
        return;
    // Global coordinates, because the tab moves under the pointer during a drag and local ones
    // would shift with it. A set value also marks that a press is being followed.
    m_dragStartX = int(std::lround(event->globalPosition().x()));
    m_isDraggingTab = false;
    m_homeX = x();
}

void TabItemView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragStartX)
        return;
    const QLayout* strip = parentWidget() ? parentWidget()->layout() : nullptr;
    // With fewer than two items in the strip there is nothing to reorder, so the press can only
    // become a click.
    if (!strip || strip->count() < 2)
        return;
    const int dx = int(std::lround(event->globalPosition().x())) - *m_dragStartX;
    if (!m_isDraggingTab && std::abs(dx) > dragThreshold) {
        m_isDraggingTab = true;
        raise();
    }
    // The tab follows the pointer above its neighbours; the strip keeps its order until the drop.
    if (m_isDraggingTab)
        move(m_homeX + dx, y());
}

void TabItemView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragStartX)
        return;
    if (!m_isDraggingTab) {
        // Cleared before the callback, which then finds the tab at rest. The click counts only
        // when the button is released inside the tab and away from the close button.
        m_dragStartX.reset();
        const QPoint point = event->position().toPoint();
        if (!isOnCloseButton(point) && rect().contains(point) && onSelect)
            onSelect(m_index);
        return;
    }
    const int dx = int(std::lround(event->globalPosition().x())) - *m_dragStartX;
    // A tab 80 wide that started at 100 and was dragged by 50 has its centre at 190.
    const int droppedCentre = m_homeX + width() / 2 + dx;
    // The drag is finished before onReorder runs, so the owner can rearrange the strip with the
    // tab back in its old place.
    endDrag();
    const int to = droppedIndex(droppedCentre);
    // A drag never selects the tab.
    if (to != m_index && onReorder)
        onReorder(m_index, to);
}

void TabItemView::endDrag()
{
    m_isDraggingTab = false;
    m_dragStartX.reset();
    move(m_homeX, y());
    // Discards the layout's cached geometry, so that the strip is calculated afresh the next time
    // it is laid out.
    if (QLayout* strip = parentWidget() ? parentWidget()->layout() : nullptr)
        strip->invalidate();
}

int TabItemView::droppedIndex(int droppedCentre) const
{
    // Needs a parent with a layout. Only a drag leads here, and mouseMoveEvent() starts one only
    // when both exist.
    const QLayout* strip = parentWidget()->layout();
    int index = 0;
    for (int item = 0; item < strip->count(); ++item) {
        const QWidget* other = strip->itemAt(item)->widget();
        // Spacers have no widget, and the dragged tab itself does not count, so the result is its
        // index among the others.
        if (!other || other == this || other->isHidden())
            continue;
        // The neighbours have kept their places during the drag. With the other centres at 120,
        // 200 and 280, a drop at 210 passes two of them and gives index 2.
        if (other->geometry().center().x() < droppedCentre)
            ++index;
    }
    return index;
}

void TabItemView::setCloseButtonOpacity(double opacity)
{
    // The cast holds because the constructor gives the button exactly this kind of effect.
    static_cast<QGraphicsOpacityEffect*>(m_closeButton->graphicsEffect())->setOpacity(opacity);
}

void TabItemView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // A tab that cannot be closed keeps the dimmed value, which is also what leaving the tab
    // restores.
    if (m_canClose)
        setCloseButtonOpacity(1);
}

void TabItemView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setCloseButtonOpacity(dimmedCloseButton);
}
