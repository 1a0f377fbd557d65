#include "Quillmast/ui/retro/RetroEffectsContainerView.h"

#include "Quillmast/ui/retro/CRTCurvatureView.h"
#include "Quillmast/ui/retro/PhosphorGlowView.h"
#include "Quillmast/ui/retro/ScanlineOverlayView.h"
#include "Quillmast/ui/retro/ScreenFlickerView.h"

#include <QPaintEngine>
#include <QPainter>
#include <QResizeEvent>

RetroEffectsContainerView::RetroEffectsContainerView(QWidget* parent, DisplayLink::Factory links,
                                                     std::function<double()> random)
    : OverlayLayer(parent)
    // Made in stacking order: a later sibling is drawn over an earlier one.
    , m_curvatureView(new CRTCurvatureView(this))
    , m_glowView(new PhosphorGlowView(this))
    , m_scanlineView(new ScanlineOverlayView(this))
    , m_flickerView(new ScreenFlickerView(this, std::move(links), std::move(random)))
{
    applySettings();
}

void RetroEffectsContainerView::setSettings(const RetroEffectSettings& settings)
{
    m_settings = settings;
    applySettings();
}

void RetroEffectsContainerView::applySettings()
{
    m_scanlineView->setVisible(m_settings.scanlines);
    m_scanlineView->setIntensity(m_settings.scanlineIntensity);

    m_curvatureView->setVisible(m_settings.crtCurvature);
    m_curvatureView->setCurvatureIntensity(m_settings.curvatureIntensity);

    m_glowView->setVisible(m_settings.phosphorGlow);
    m_glowView->setGlowIntensity(m_settings.glowIntensity);

    if (m_settings.screenFlicker) {
        m_flickerView->setVisible(true);
        m_flickerView->setFlickerIntensity(m_settings.flickerIntensity);
        m_flickerView->startFlicker();
    } else {
        m_flickerView->stopFlicker();
        m_flickerView->setVisible(false);
    }
}

QList<OverlayLayer*> RetroEffectsContainerView::layers() const
{
    return {m_curvatureView, m_glowView, m_scanlineView, m_flickerView};
}

void RetroEffectsContainerView::resizeEvent(QResizeEvent* event)
{
    OverlayLayer::resizeEvent(event);
    const QRect area(QPoint(0, 0), event->size());
    for (OverlayLayer* layer : layers())
        layer->setGeometry(area);
}

void RetroEffectsContainerView::paintEvent(QPaintEvent*)
{
    QList<PixelBlend::Layer> stack;
    for (const OverlayLayer* layer : layers()) {
        if (!layer->isHidden())
            stack += layer->blendLayers();
    }
    if (stack.isEmpty())
        return;
    QPainter painter(this);
    PixelBlend::blend(painter, rect(), stack);
    // The layers, each filling the container, are painted next in this pass.
    const QPaintDevice* device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    for (OverlayLayer* layer : layers()) {
        if (!layer->isHidden())
            layer->setBlendedOnto(device);
    }
}
