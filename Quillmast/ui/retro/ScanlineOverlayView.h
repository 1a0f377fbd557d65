#pragma once

#include "Quillmast/ui/retro/OverlayLayer.h"

#include <QImage>

// Horizontal scanlines: one-pixel black lines at alpha intensity, every
// lineSpacing pixels counted up from the bottom edge, so the bottom row is
// always a line. Nothing at an intensity of 0 or less.
class ScanlineOverlayView : public OverlayLayer
{
    Q_OBJECT

public:
    explicit ScanlineOverlayView(QWidget* parent = nullptr);

    double intensity() const { return m_intensity; }
    void setIntensity(double intensity);
    double lineSpacing() const { return m_lineSpacing; }
    // Must be positive.
    void setLineSpacing(double spacing);

    QList<PixelBlend::Layer> blendLayers() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The lines are drawn once per size and intensity, one pixel a row:
    // every frame of a scrolling list repaints the overlay, and filling the
    // rows that hold a line costs far less than hundreds of translucent
    // fills or reading a picture of the whole window.
    void renderLines();

    QImage m_lines;
    double m_intensity = 0.3;
    double m_lineSpacing = 2.0;
};
