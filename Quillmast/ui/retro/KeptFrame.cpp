#include "Quillmast/ui/retro/KeptFrame.h"

void KeptFrame::reset(QSize size)
{
    m_image = size.isEmpty() ? QImage() : QImage(size, QImage::Format_ARGB32_Premultiplied);
    m_kept = QRegion();
    ++m_version;
}

void KeptFrame::forget()
{
    m_kept = QRegion();
    ++m_version;
}

void KeptFrame::forget(const QRegion& region)
{
    if (!m_kept.intersects(region))
        return;
    m_kept -= region;
    ++m_version;
}

void KeptFrame::compose(QPainter& painter, const QRect& area, const QRegion& region,
                        const QList<PixelBlend::Layer>& below, const QList<PixelBlend::Layer>& darkness)
{
    // The flicker gives one black fill at most.
    const QColor over = darkness.isEmpty() ? QColor(Qt::transparent) : darkness.first().color;
    if (!m_image.isNull() && PixelBlend::blendAndKeep(painter, area, below, over, m_image)) {
        m_kept |= region & m_image.rect();
        ++m_version;
        return;
    }
    forget();
    PixelBlend::blend(painter, area, below + darkness);
}

bool KeptFrame::isWhole() const
{
    return !m_image.isNull() && (QRegion(m_image.rect()) - m_kept).isEmpty();
}

void KeptFrame::drawDarkened(QImage& target, QPoint offset, const QColor& darkness) const
{
    PixelBlend::fillInto(target, offset, m_image, darkness);
}
