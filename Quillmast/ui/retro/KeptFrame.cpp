/*
 * Tracks which pixels of the last frame are still valid (m_kept) and which of those exist only in
 * the window (m_inWindow). compose adds to m_kept and the forget calls take away from it, raising
 * m_version. takeFrom has to run before drawDarkened or image() is used, since until then m_image
 * lacks the window's part.
 */
#include "Quillmast/ui/retro/KeptFrame.h"

#include <QRgba64>

void KeptFrame::reset(QSize size)
{
    m_image = size.isEmpty() ? QImage() : QImage(size, QImage::Format_ARGB32_Premultiplied);
    m_kept = QRegion();
    m_inWindow = QRegion();
    ++m_version;
}

void KeptFrame::forget()
{
    m_kept = QRegion();
    m_inWindow = QRegion();
    ++m_version;
}

void KeptFrame::forget(const QRegion& region)
{
    if (!m_kept.intersects(region))
        return;
    m_kept -= region;
    m_inWindow -= region;
    ++m_version;
}

void KeptFrame::compose(QPainter& painter, const QRect& area, const QRegion& region,
                        const QList<PixelBlend::Layer>& below, const QList<PixelBlend::Layer>& darkness)
{
    // The flicker gives one black fill at most.
    const QColor over = darkness.isEmpty() ? QColor(Qt::transparent) : darkness.first().color;
    // About half of the frames have no darkness: a scrolling list then
    // writes no second copy of each frame, which costs as much as its blend.
    const bool undarkened = qPremultiply(over.rgba64()).toArgb32() == 0;
    const bool fits = !m_image.isNull() && m_image.rect().contains(area);
    if (fits
        && (undarkened ? PixelBlend::blendInPlace(painter, area, below)
                       : PixelBlend::blendAndKeep(painter, area, below, over, m_image))) {
        const QRegion composed = region & m_image.rect();
        m_kept |= composed;
        // After a darkened pass m_image already holds these pixels; left in m_inWindow, they would
        // be overwritten by takeFrom with darkened ones.
        if (undarkened)
            m_inWindow |= composed;
        else
            m_inWindow -= composed;
        ++m_version;
        return;
    }
    // A refused blend has changed no pixel, so blending here does not lay the layers twice.
    forget();
    PixelBlend::blend(painter, area, below + darkness);
}

void KeptFrame::takeFrom(const QImage& window, QPoint offset)
{
    // With offset (0, 30), a rect at (10, 5) is read from the window at (10, 35) and written back
    // at (10, 5).
    for (const QRect& rect : m_inWindow)
        PixelBlend::copyAreaInto(m_image, -offset, window, rect.translated(offset));
    m_inWindow = QRegion();
}

bool KeptFrame::isWhole() const
{
    return !m_image.isNull() && (QRegion(m_image.rect()) - m_kept).isEmpty();
}

void KeptFrame::drawDarkened(QImage& target, QPoint offset, const QColor& darkness) const
{
    PixelBlend::fillInto(target, offset, m_image, darkness);
}
