/*
 * Prepares a dark rim, clear at the centre and blackest outwards, as an image for the overlay's
 * blend. Changes of intensity or size rebuild it, so blendLayers() merely points to the finished
 * image.
 */
#include "Quillmast/ui/retro/CRTCurvatureView.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

CRTCurvatureView::CRTCurvatureView(QWidget* parent)
    : OverlayLayer(parent)
{
}

void CRTCurvatureView::setCurvatureIntensity(double intensity)
{
    m_intensity = intensity;
    updateFilter();
}

void CRTCurvatureView::updateFilter()
{
    m_center = QRectF(rect()).center();
    m_radius = std::max(width(), height());
    m_scale = -m_intensity;
    m_hasFilter = m_intensity > 0;
    update();
    // A null image tells blendLayers() that there is nothing to blend.
    if (!m_hasFilter || m_radius <= 0) {
        m_rim = QImage();
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels: 400x300 at ratio 2 makes 800x600, while painting keeps widget
    // coordinates.
    m_rim = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    m_rim.setDevicePixelRatio(ratio);
    m_rim.fill(Qt::transparent);
    QColor rim(Qt::black);
    rim.setAlphaF(float(std::min(m_intensity, 1.0)));
    QRadialGradient gradient(m_center, m_radius / 2);
    gradient.setColorAt(0, Qt::transparent);
    gradient.setColorAt(1, rim);
    // Beyond half the radius the rim keeps its full darkness.
    gradient.setSpread(QGradient::PadSpread);
    {
        // The inner scope ends the painter before the image is converted.
        QPainter painter(&m_rim);
        painter.fillRect(rect(), gradient);
    }
    // Black throughout: its alphas say it all.
    m_rim.convertTo(QImage::Format_Alpha8);
}

void CRTCurvatureView::resizeEvent(QResizeEvent* event)
{
    OverlayLayer::resizeEvent(event);
    updateFilter();
}

QList<PixelBlend::Layer> CRTCurvatureView::blendLayers() const
{
    if (m_rim.isNull())
        return {};
    // The layer borrows m_rim, so it must not outlive this view.
    return {{PixelBlend::Layer::Kind::shade, QColor(), &m_rim}};
}
