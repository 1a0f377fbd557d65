#pragma once

#include "Quillmast/ui/retro/OverlayLayer.h"

#include <QColor>

// The glow of a CRT's phosphor as a haze: one fill of the theme's text
// colour at alpha glowIntensity / 4 in screen mode, which lightens what lies
// beneath and never darkens it. It keeps the bloom's values (radius
// glowRadius, intensity glowIntensity); at an intensity of 0 or less there is
// no filter and nothing is painted. glowColor is kept but not drawn.
class PhosphorGlowView : public OverlayLayer
{
    Q_OBJECT

public:
    explicit PhosphorGlowView(QWidget* parent = nullptr);

    QColor glowColor() const { return m_glowColor; }
    void setGlowColor(const QColor& color);
    double glowIntensity() const { return m_intensity; }
    void setGlowIntensity(double intensity);
    double glowRadius() const { return m_radius; }
    void setGlowRadius(double radius);
    // The colour of the haze: the current theme's text colour.
    QColor hazeColor() const { return m_hazeColor; }
    void setHazeColor(const QColor& color);

    bool hasFilter() const { return m_hasFilter; }
    double filterRadius() const { return m_filterRadius; }
    double filterIntensity() const { return m_filterIntensity; }

    void updateGlow();

    QList<PixelBlend::Layer> blendLayers() const override;

private:
    QColor m_glowColor = QColor::fromRgbF(0, 1, 0);
    double m_intensity = 0.2;
    double m_radius = 2.0;
    QColor m_hazeColor = QColor::fromRgbF(0, 1, 0);
    bool m_hasFilter = false;
    double m_filterRadius = 0;
    double m_filterIntensity = 0;
};
