#pragma once

#include <QImage>
#include <QRegion>

class QColor;

// The CRT screen's last composed frame without the flicker's darkness, as
// the window's backing store holds it under the screen: a flicker frame is
// this frame darkened, so no widget beneath has to paint again for it.
class KeptFrame
{
public:
    // Starts over at the size, with nothing kept.
    void reset(QSize size);
    // Forgets what it kept, for a frame composed where it could not look.
    void forget() { m_kept = QRegion(); }

    // Keeps the pixels of region (the screen's coordinates) from device,
    // where the screen's origin lies at offset.
    void capture(const QImage& device, QPoint offset, const QRegion& region);
    // Every pixel of the screen kept since the last reset.
    bool isWhole() const;
    // The frame written to target at offset, darkened by darkness.
    void drawDarkened(QImage& target, QPoint offset, const QColor& darkness) const;

private:
    QImage m_image;
    QRegion m_kept;
};
