#include "Quillmast/ui/retro/KeptFrame.h"

#include "Quillmast/ui/retro/PixelBlend.h"

#include <QPainter>

#include <cstring>

namespace {

// Rows of rect copied from one 32-bit image to another, each origin the
// rect's place in that image.
void copyRows(const QImage& from, QPoint fromOrigin, QImage& to, QPoint toOrigin, const QRect& rect)
{
    const size_t bytes = size_t(rect.width()) * sizeof(quint32);
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const auto* source = reinterpret_cast<const quint32*>(from.constScanLine(y + fromOrigin.y()));
        auto* target = reinterpret_cast<quint32*>(to.scanLine(y + toOrigin.y()));
        std::memcpy(target + rect.left() + toOrigin.x(), source + rect.left() + fromOrigin.x(), bytes);
    }
}

bool isThirtyTwoBit(const QImage& image)
{
    return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied;
}

}  // namespace

void KeptFrame::reset(QSize size)
{
    m_image = size.isEmpty() ? QImage() : QImage(size, QImage::Format_ARGB32_Premultiplied);
    m_kept = QRegion();
}

void KeptFrame::capture(const QImage& device, QPoint offset, const QRegion& region)
{
    if (m_image.isNull())
        return;
    if (!isThirtyTwoBit(device) || device.devicePixelRatio() != 1.0) {
        forget();
        return;
    }
    const QRegion inside = region & m_image.rect() & device.rect().translated(-offset);
    for (const QRect& rect : inside)
        copyRows(device, offset, m_image, QPoint(), rect);
    m_kept |= inside;
}

bool KeptFrame::isWhole() const
{
    return !m_image.isNull() && (QRegion(m_image.rect()) - m_kept).isEmpty();
}

void KeptFrame::drawDarkened(QImage& target, QPoint offset, const QColor& darkness) const
{
    const QRect area = m_image.rect() & target.rect().translated(-offset);
    copyRows(m_image, QPoint(), target, offset, area);
    if (darkness.alpha() == 0)
        return;
    QPainter painter(&target);
    PixelBlend::fill(painter, area.translated(offset), darkness);
}
