#pragma once

#include "Quillmast/ui/retro/OverlayLayer.h"

#include <QImage>
#include <QPointF>

// The curvature of a CRT screen as a darkened rim: a radial gradient from
// clear at the centre to black at alpha curvatureIntensity at half the
// radius and beyond. It keeps the bump distortion's values (the centre of
// the view, the larger side as radius, minus the intensity as scale),
// worked out again at every resize; at an intensity of 0 or less there is
// no filter and nothing is painted.
class CRTCurvatureView : public OverlayLayer
{
    Q_OBJECT

public:
    explicit CRTCurvatureView(QWidget* parent = nullptr);

    double curvatureIntensity() const { return m_intensity; }
    void setCurvatureIntensity(double intensity);

    bool hasFilter() const { return m_hasFilter; }
    QPointF filterCenter() const { return m_center; }
    double filterRadius() const { return m_radius; }
    double filterScale() const { return m_scale; }

    void updateFilter();

    QList<PixelBlend::Layer> blendLayers() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    double m_intensity = 0.1;
    bool m_hasFilter = false;
    QPointF m_center;
    double m_radius = 0;
    double m_scale = 0;
    // The rim, drawn once per size and intensity, as the alphas of its black.
    QImage m_rim;
};
