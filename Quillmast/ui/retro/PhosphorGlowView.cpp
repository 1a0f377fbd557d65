#include "Quillmast/ui/retro/PhosphorGlowView.h"

#include <algorithm>

PhosphorGlowView::PhosphorGlowView(QWidget* parent)
    : OverlayLayer(parent)
{
}

void PhosphorGlowView::setGlowColor(const QColor& color)
{
    m_glowColor = color;
    updateGlow();
}

void PhosphorGlowView::setGlowIntensity(double intensity)
{
    m_intensity = intensity;
    updateGlow();
}

void PhosphorGlowView::setGlowRadius(double radius)
{
    m_radius = radius;
    updateGlow();
}

void PhosphorGlowView::setHazeColor(const QColor& color)
{
    m_hazeColor = color;
    update();
}

void PhosphorGlowView::updateGlow()
{
    m_hasFilter = m_intensity > 0;
    m_filterRadius = m_hasFilter ? m_radius : 0;
    m_filterIntensity = m_hasFilter ? m_intensity : 0;
    update();
}

QList<PixelBlend::Layer> PhosphorGlowView::blendLayers() const
{
    if (!m_hasFilter)
        return {};
    QColor haze = m_hazeColor;
    haze.setAlphaF(float(std::min(m_filterIntensity / 4, 1.0)));
    // A true bloom would grab and blur the window at every frame; the
    // screen mode only lightens, like light spilling from the phosphor.
    return {{PixelBlend::Layer::Kind::screen, haze}};
}
