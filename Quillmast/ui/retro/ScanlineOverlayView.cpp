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
    renderLines();
}

void ScanlineOverlayView::setLineSpacing(double spacing)
{
    m_lineSpacing = spacing;
    renderLines();
}

void ScanlineOverlayView::resizeEvent(QResizeEvent* event)
{
    OverlayLayer::resizeEvent(event);
    renderLines();
}

QList<PixelBlend::Layer> ScanlineOverlayView::blendLayers() const
{
    if (m_lines.isNull())
        return {};
    return {{PixelBlend::Layer::Kind::rows, QColor(), &m_lines}};
}

void ScanlineOverlayView::renderLines()
{
    update();
    if (!(m_intensity > 0) || !(m_lineSpacing > 0) || size().isEmpty()) {
        m_lines = QImage();
        return;
    }
    // Each line is the same across the width: one pixel a row holds it.
    const qreal ratio = devicePixelRatioF();
    m_lines = QImage(QSize(1, height()) * ratio, QImage::Format_ARGB32_Premultiplied);
    m_lines.setDevicePixelRatio(ratio);
    m_lines.fill(Qt::transparent);
    QPainter painter(&m_lines);
    QColor line(Qt::black);
    line.setAlphaF(float(std::min(m_intensity, 1.0)));
    const double h = height();
    // Counted from the bottom edge, as a screen's lines are laid from it.
    for (double y = 0; y < h; y += m_lineSpacing)
        painter.fillRect(QRectF(0, h - y - 1, 1, 1), line);
}
