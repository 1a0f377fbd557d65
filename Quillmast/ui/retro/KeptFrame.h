#pragma once

#include "Quillmast/ui/retro/PixelBlend.h"

#include <QImage>
#include <QRegion>

// The CRT screen's last composed frame without the flicker's darkness, as
// the window's backing store holds it under the screen: a flicker frame is
// this frame darkened, so no widget beneath has to paint again for it.
class KeptFrame
{
public:
    // Starts over at the size, with nothing kept.
    void reset(QSize size);
    // Forgets what it kept, for a frame composed where it could not look.
    void forget();
    // Forgets the region (the screen's coordinates), painted anew beneath.
    void forget(const QRegion& region);

    // Lays below over the painter's pixels of area (the screen's rect)
    // being painted, region, keeps them, and lays the darkness over them,
    // all in one pass; where it cannot keep them it blends the same and
    // forgets. Pixels composed without darkness are the frame itself, so
    // it leaves them in the painter's, the window's, until takeFrom.
    void compose(QPainter& painter, const QRect& area, const QRegion& region,
                 const QList<PixelBlend::Layer>& below, const QList<PixelBlend::Layer>& darkness);
    // Copies the pixels it left in the window's, window at offset, into its
    // own, before a flicker frame changes them.
    void takeFrom(const QImage& window, QPoint offset);
    // Every pixel of the screen kept since the last reset.
    bool isWhole() const;
    // The frame written to target at offset, darkened by darkness, once
    // takeFrom took what it left there.
    void drawDarkened(QImage& target, QPoint offset, const QColor& darkness) const;
    // What it kept, once taken from the window.
    const QImage& image() const { return m_image; }
    // Counts the changes of what it kept: copies made of it are stale once
    // it moves on.
    quint64 version() const { return m_version; }

private:
    QImage m_image;
    QRegion m_kept;
    // Kept, but only in the window's pixels.
    QRegion m_inWindow;
    quint64 m_version = 0;
};
