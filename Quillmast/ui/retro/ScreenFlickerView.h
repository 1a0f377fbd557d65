#pragma once

#include "Quillmast/ui/retro/DisplayLink.h"
#include "Quillmast/ui/retro/OverlayLayer.h"

#include <functional>
#include <memory>
#include <utility>

// A random brightness flicker: at every refresh of the display the layer is
// black at a fresh alpha, max(v, 0) for v drawn uniformly from
// [-flickerIntensity, +flickerIntensity], so about half the frames leave the
// window as it is. It runs only while shown and with an intensity above 0;
// hiding it (or an ancestor) stops it, showing it again restarts it.
class ScreenFlickerView : public OverlayLayer
{
    Q_OBJECT

public:
    // The link comes from the factory (a timer at the screen's refresh when
    // empty); the random source gives a number in [0, 1] (the system's when
    // empty).
    explicit ScreenFlickerView(QWidget* parent = nullptr, DisplayLink::Factory links = {},
                               std::function<double()> random = {});
    ~ScreenFlickerView() override;

    double flickerIntensity() const { return m_intensity; }
    // Above 0 starts the flicker, anything else stops it.
    void setFlickerIntensity(double intensity);
    double flickerRate() const { return m_rate; }

    // Both idempotent.
    void startFlicker();
    void stopFlicker();

    // The running link, else null.
    DisplayLink* displayLink() const { return m_link.get(); }
    // The darkening of the current frame.
    double frameAlpha() const { return m_alpha; }

    void updateFlickerFrame();

    // Shows a frame whose darkness changed without a drawing pass and says
    // whether it could; the view repaints itself when it could not or none
    // is set.
    using FramePresenter = std::function<bool()>;
    void setFramePresenter(FramePresenter presenter) { m_presenter = std::move(presenter); }

    QList<PixelBlend::Layer> blendLayers() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setFrameAlpha(double alpha);

    DisplayLink::Factory m_links;
    std::function<double()> m_random;
    double m_intensity = 0.05;
    double m_rate = 60;
    std::unique_ptr<DisplayLink> m_link;
    FramePresenter m_presenter;
    double m_alpha = 0;
};
