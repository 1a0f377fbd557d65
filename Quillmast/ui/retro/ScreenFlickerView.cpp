#include "Quillmast/ui/retro/ScreenFlickerView.h"

#include <QPointer>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// The frame's layer: black at the alpha, none at 0 or less.
QColor darkness(double alpha)
{
    QColor dark(Qt::black);
    dark.setAlphaF(alpha > 0 ? float(std::min(alpha, 1.0)) : 0.0f);
    return dark;
}

// n in 0 ... 2^53, each with the same chance; 2^53 gives exactly 1.
double systemRandom()
{
    constexpr quint64 steps = quint64(1) << 53;
    std::uniform_int_distribution<quint64> draw(0, steps);
    return double(draw(*QRandomGenerator::global())) / double(steps);
}

}  // namespace

ScreenFlickerView::ScreenFlickerView(QWidget* parent, DisplayLink::Factory links,
                                     std::function<double()> random)
    : OverlayLayer(parent)
    , m_links(links ? std::move(links) : DisplayLink::timerFactory())
    , m_random(random ? std::move(random) : std::function<double()>(systemRandom))
{
}

ScreenFlickerView::~ScreenFlickerView() = default;

void ScreenFlickerView::setFlickerIntensity(double intensity)
{
    m_intensity = intensity;
    if (m_intensity > 0)
        startFlicker();
    else
        stopFlicker();
}

void ScreenFlickerView::startFlicker()
{
    if (!(m_intensity > 0) || !isVisible() || m_link)
        return;
    m_link = m_links(this);
    if (!m_link)
        return;
    // The link holds the view weakly: a frame that arrives after the view
    // is gone does nothing.
    QPointer<ScreenFlickerView> target(this);
    connect(m_link.get(), &DisplayLink::frame, this, [target] {
        if (target)
            target->updateFlickerFrame();
    });
    m_link->start();
}

void ScreenFlickerView::stopFlicker()
{
    if (m_link) {
        m_link->stop();
        m_link.reset();
    }
    setFrameAlpha(0);
}

void ScreenFlickerView::updateFlickerFrame()
{
    const double i = m_intensity;
    // A stored document may hold a value no settings window writes.
    if (!std::isfinite(i) || i < 0) {
        setFrameAlpha(0);
        return;
    }
    const double v = 2 * i * m_random() - i;
    setFrameAlpha(std::max(v, 0.0));
}

void ScreenFlickerView::setFrameAlpha(double alpha)
{
    const QRgb shown = qPremultiply(darkness(m_alpha).rgba64()).toArgb32();
    m_alpha = alpha;
    // Repainting the overlay repaints the panes beneath it: only a frame
    // whose pixels differ is worth it. At the settings' intensities most
    // draws give one of a handful of blends, no blend at all about half
    // of the time.
    if (qPremultiply(darkness(alpha).rgba64()).toArgb32() == shown)
        return;
    if (!m_presenter || !m_presenter())
        update();
}

void ScreenFlickerView::showEvent(QShowEvent* event)
{
    OverlayLayer::showEvent(event);
    if (m_intensity > 0)
        startFlicker();
}

void ScreenFlickerView::hideEvent(QHideEvent* event)
{
    OverlayLayer::hideEvent(event);
    stopFlicker();
}

QList<PixelBlend::Layer> ScreenFlickerView::blendLayers() const
{
    if (!(m_alpha > 0))
        return {};
    return {{PixelBlend::Layer::Kind::fill, darkness(m_alpha)}};
}
