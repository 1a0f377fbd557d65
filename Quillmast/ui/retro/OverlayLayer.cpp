#include "Quillmast/ui/retro/OverlayLayer.h"

#include <QPaintEngine>
#include <QPainter>

#include <utility>

OverlayLayer::OverlayLayer(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void OverlayLayer::paintEvent(QPaintEvent*)
{
    const QList<PixelBlend::Layer> layers = blendLayers();
    const QPaintDevice* blended = std::exchange(m_blendedOnto, nullptr);
    if (layers.isEmpty())
        return;
    QPainter painter(this);
    // Blended by its container in this pass already; painted alone (into
    // a picture of its own) it blends itself.
    if (painter.paintEngine() && painter.paintEngine()->paintDevice() == blended)
        return;
    PixelBlend::blend(painter, rect(), layers);
}
