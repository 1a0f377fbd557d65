#include "Quillmast/ui/pane/PaneBorderView.h"

#include <QPainter>

PaneBorderView::PaneBorderView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void PaneBorderView::setBorder(double width, const QColor& color)
{
    m_borderWidth = width;
    m_borderColor = color;
    update();
}

void PaneBorderView::setFrame(std::optional<QColor> color, int lineCount)
{
    m_frameColor = std::move(color);
    m_lineCount = lineCount;
    update();
}

void PaneBorderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF bounds = rect();
    if (m_borderWidth > 0) {
        // The border lies inside the bounds, as a layer border does.
        const double half = m_borderWidth / 2;
        painter.setPen(QPen(m_borderColor, m_borderWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.drawRect(bounds.adjusted(half, half, -half, -half));
    }
    if (!m_frameColor)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(*m_frameColor, 1.5));
    painter.drawRect(bounds.adjusted(0.75, 0.75, -0.75, -0.75));
    if (m_lineCount >= 2)
        painter.drawRect(bounds.adjusted(4.25, 4.25, -4.25, -4.25));
}
