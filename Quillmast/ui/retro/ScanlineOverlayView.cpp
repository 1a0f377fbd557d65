#include "Quillmast/ui/retro/ScanlineOverlayView.h"

#include <QPainter>

#include <algorithm>

ScanlineOverlayView::ScanlineOverlayView(QWidget* parent)
    : OverlayLayer(parent)
{
}

void ScanlineOverlayView::setIntensity(double intensity)
{
    m_intensity = intensity;
    update();
}

void ScanlineOverlayView::setLineSpacing(double spacing)
{
    m_lineSpacing = spacing;
    update();
}

void ScanlineOverlayView::paintEvent(QPaintEvent*)
{
    if (!(m_intensity > 0) || !(m_lineSpacing > 0))
        return;
    QPainter painter(this);
    QColor line(Qt::black);
    line.setAlphaF(float(std::min(m_intensity, 1.0)));
    const double h = height();
    // Counted from the bottom edge, as a screen's lines are laid from it.
    for (double y = 0; y < h; y += m_lineSpacing)
        painter.fillRect(QRectF(0, h - y - 1, width(), 1), line);
}
