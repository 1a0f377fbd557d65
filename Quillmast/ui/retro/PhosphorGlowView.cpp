#include "Quillmast/ui/retro/PhosphorGlowView.h"

#include "Quillmast/ui/retro/PixelBlend.h"

#include <QPainter>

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

void PhosphorGlowView::paintEvent(QPaintEvent*)
{
    if (!m_hasFilter)
        return;
    QColor haze = m_hazeColor;
    haze.setAlphaF(float(std::min(m_filterIntensity / 4, 1.0)));
    QPainter painter(this);
    // A true bloom would grab and blur the window at every frame; the
    // screen mode only lightens, like light spilling from the phosphor.
    PixelBlend::fillScreen(painter, rect(), haze);
}
