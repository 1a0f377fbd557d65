#pragma once

#include "Quillmast/ui/retro/DisplayLink.h"
#include "Quillmast/ui/retro/KeptFrame.h"
#include "Quillmast/ui/retro/OverlayLayer.h"
#include "Quillmast/ui/retro/X11DarkenedFrames.h"
#include "Quillmast/ui/theme/RetroEffectSettings.h"

class CRTCurvatureView;
class PhosphorGlowView;
class ScanlineOverlayView;
class ScreenFlickerView;

// The CRT screen laid over the main window: from bottom to top the rim of
// the curvature, the phosphor haze, the scanlines and the flicker, each
// filling the container, shown and set as the settings say. Every click
// goes through to what lies beneath. The container blends the shown layers
// in one pass over the pixels of the region being painted, so a frame of a
// scrolling list reads and writes each pixel beneath once, not once a layer.
// While the screen flickers it keeps the frame it composed, so a frame that
// only changes the darkness shows that frame darkened, nothing repainted;
// on X11 the server keeps the darkened frames it was sent, so a darkness
// shown before is one copy there.
class RetroEffectsContainerView : public OverlayLayer
{
    Q_OBJECT

public:
    // The flicker's display link comes from the factory (a timer at the
    // screen's refresh when empty).
    explicit RetroEffectsContainerView(QWidget* parent = nullptr, DisplayLink::Factory links = {},
                                       std::function<double()> random = {});

    ScanlineOverlayView& scanlineView() const { return *m_scanlineView; }
    CRTCurvatureView& curvatureView() const { return *m_curvatureView; }
    PhosphorGlowView& glowView() const { return *m_glowView; }
    ScreenFlickerView& flickerView() const { return *m_flickerView; }

    const RetroEffectSettings& settings() const { return m_settings; }
    // Applies the settings at once.
    void setSettings(const RetroEffectSettings& settings);
    void applySettings();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QList<OverlayLayer*> layers() const;
    QList<PixelBlend::Layer> shownLayers(bool withFlicker) const;
    bool queueFlickerFrame();
    bool showFlickerFrame();
    bool isStackedUnder() const;

    CRTCurvatureView* m_curvatureView;
    PhosphorGlowView* m_glowView;
    ScanlineOverlayView* m_scanlineView;
    ScreenFlickerView* m_flickerView;
    RetroEffectSettings m_settings = RetroEffectSettings::default_();
    KeptFrame m_kept;
    X11DarkenedFrames m_darkenedFrames;
    bool m_flickerFramePending = false;
};
