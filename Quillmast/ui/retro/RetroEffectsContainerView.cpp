#include "Quillmast/ui/retro/RetroEffectsContainerView.h"

#include "Quillmast/ui/retro/CRTCurvatureView.h"
#include "Quillmast/ui/retro/PhosphorGlowView.h"
#include "Quillmast/ui/retro/ScanlineOverlayView.h"
#include "Quillmast/ui/retro/ScreenFlickerView.h"

#include <QApplication>
#include <QBackingStore>
#include <QPaintEngine>
#include <QPainter>
#include <QResizeEvent>
#include <QWindow>

#include <utility>

namespace {

const QEvent::Type showFlickerFrameEvent = QEvent::Type(QEvent::registerEventType());

}  // namespace

RetroEffectsContainerView::RetroEffectsContainerView(QWidget* parent, DisplayLink::Factory links,
                                                     std::function<double()> random)
    : OverlayLayer(parent)
    // Made in stacking order: a later sibling is drawn over an earlier one.
    , m_curvatureView(new CRTCurvatureView(this))
    , m_glowView(new PhosphorGlowView(this))
    , m_scanlineView(new ScanlineOverlayView(this))
    , m_flickerView(new ScreenFlickerView(this, std::move(links), std::move(random)))
{
    m_flickerView->setFramePresenter([this] { return queueFlickerFrame(); });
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
        // What a widget beneath paints is kept again only where the screen
        // is composed over it in the same pass. Only a flickering screen
        // keeps its frame, so only it watches every event of the application.
        qApp->installEventFilter(this);
        m_flickerView->setVisible(true);
        m_flickerView->setFlickerIntensity(m_settings.flickerIntensity);
        m_flickerView->startFlicker();
    } else {
        qApp->removeEventFilter(this);
        m_kept.forget();
        m_darkenedFrames.clear();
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
    m_kept.reset(event->size());
}

QList<PixelBlend::Layer> RetroEffectsContainerView::shownLayers(bool withFlicker) const
{
    QList<PixelBlend::Layer> stack;
    for (const OverlayLayer* layer : layers()) {
        if (!layer->isHidden() && (withFlicker || layer != m_flickerView))
            stack += layer->blendLayers();
    }
    return stack;
}

void RetroEffectsContainerView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QPaintDevice* device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    QBackingStore* store = backingStore();
    const bool ontoWindow = device && store && device == store->paintDevice();
    if (ontoWindow && !m_flickerView->isHidden()) {
        // The frame is kept before its darkness, which changes on its own.
        m_kept.compose(painter, rect(), event->region(), shownLayers(false), m_flickerView->blendLayers());
        // A full pass showed the darkness already.
        if ((QRegion(rect()) - event->region()).isEmpty())
            m_flickerFramePending = false;
    } else {
        if (ontoWindow)
            m_kept.forget();
        PixelBlend::blend(painter, rect(), shownLayers(true));
    }
    // The layers, each filling the container, are painted next in this pass.
    for (OverlayLayer* layer : layers()) {
        if (!layer->isHidden())
            layer->setBlendedOnto(device);
    }
}

// The frame is shown on the event loop's turn after the window's own pending
// repaints, which show its darkness anyway: a list scrolled under the screen
// is not drawn twice in a frame.
bool RetroEffectsContainerView::queueFlickerFrame()
{
    if (!m_kept.isWhole())
        return false;
    if (!m_flickerFramePending) {
        m_flickerFramePending = true;
        QApplication::postEvent(this, new QEvent(showFlickerFrameEvent), Qt::LowEventPriority);
    }
    return true;
}

bool RetroEffectsContainerView::event(QEvent* event)
{
    if (event->type() != showFlickerFrameEvent)
        return OverlayLayer::event(event);
    if (std::exchange(m_flickerFramePending, false) && !showFlickerFrame())
        m_flickerView->update();
    return true;
}

bool RetroEffectsContainerView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Paint || watched == this || !watched->isWidgetType())
        return false;
    const auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != window() || isAncestorOf(widget))
        return false;
    const QPoint offset = widget->mapTo(window(), QPoint(0, 0)) - mapTo(window(), QPoint(0, 0));
    m_kept.forget(static_cast<QPaintEvent*>(event)->region().translated(offset));
    return false;
}

bool RetroEffectsContainerView::showFlickerFrame()
{
    QBackingStore* store = backingStore();
    QWindow* handle = window()->windowHandle();
    if (!m_flickerView->isVisible() || !store || !handle || !m_kept.isWhole() || isStackedUnder()
        || store->paintDevice()->devType() != QInternal::Image)
        return false;
    const QPoint origin = mapTo(window(), QPoint(0, 0));
    const QRegion area(QRect(origin, size()));
    const QList<PixelBlend::Layer> darkness = m_flickerView->blendLayers();
    const QColor colour = darkness.isEmpty() ? QColor(Qt::transparent) : darkness.first().color;
    auto& pixels = *static_cast<QImage*>(store->paintDevice());
    m_kept.takeFrom(pixels, origin);
    // The backing store keeps the composed frame's darkness until the next
    // drawing pass, which composes the darkness of its moment anew.
    if (m_darkenedFrames.show(*window(), origin, m_kept.image(), m_kept.version(), colour))
        return true;
    store->beginPaint(area);
    m_kept.drawDarkened(pixels, origin, colour);
    store->endPaint();
    store->flush(area, handle);
    return true;
}

// A widget over the screen, or over one of its ancestors, is painted after
// it in a full pass: a kept frame laid over the window would hide it.
bool RetroEffectsContainerView::isStackedUnder() const
{
    const QWidget* top = window();
    const QRect area(mapTo(top, QPoint(0, 0)), size());
    for (const QWidget* widget = this; widget != top; widget = widget->parentWidget()) {
        const QObjectList& siblings = widget->parentWidget()->children();
        for (qsizetype i = siblings.indexOf(widget) + 1; i < siblings.size(); ++i) {
            const auto* sibling = qobject_cast<const QWidget*>(siblings.at(i));
            if (sibling && !sibling->isWindow() && sibling->isVisible()
                && QRect(sibling->mapTo(top, QPoint(0, 0)), sibling->size()).intersects(area))
                return true;
        }
    }
    return false;
}
