/*
 * Maps a colour label to a system colour and paints it as a small disc; image() takes its fill
 * from color(), so the two agree.
 */
#include "Quillmast/ui/connect/ConnectionColorDot.h"

#include "Quillmast/ui/theme/SystemColors.h"

#include <QPainter>

namespace ConnectionColorDot {

QColor color(ConnectionColorLabel label)
{
    switch (label) {
    case ConnectionColorLabel::red: return systemColor(SystemColor::systemRed);
    case ConnectionColorLabel::orange: return systemColor(SystemColor::systemOrange);
    case ConnectionColorLabel::yellow: return systemColor(SystemColor::systemYellow);
    case ConnectionColorLabel::green: return systemColor(SystemColor::systemGreen);
    case ConnectionColorLabel::blue: return systemColor(SystemColor::systemBlue);
    case ConnectionColorLabel::purple: return systemColor(SystemColor::systemPurple);
    case ConnectionColorLabel::gray: return systemColor(SystemColor::systemGray);
    }
    // A value outside the enumerators falls back to gray.
    return systemColor(SystemColor::systemGray);
}

QPixmap image(ConnectionColorLabel label, int diameter)
{
    QPixmap dot(diameter, diameter);
    // A new pixmap's pixels are undefined, so the corners around the disc need clearing.
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color(label));
    // With a diameter of 12 the disc spans 1 to 11.
    painter.drawEllipse(QRectF(1, 1, diameter - 2, diameter - 2));
    return dot;
}

}  // namespace ConnectionColorDot
