/*
 * Draws a frame whose opacity follows an animated number: the animation writes the pulse property
 * by name, setPulse schedules a repaint and paintEvent reads the value.
 */
#include "Quillmast/ui/settings/SettingsSearchFlash.h"

#include <QPainter>
#include <QPropertyAnimation>

SettingsSearchFlash::SettingsSearchFlash(QWidget* target)
    : QWidget(target->parentWidget())
    , m_animation(new QPropertyAnimation(this, "pulse", this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // Reaches 4 pixels past the target at the sides and 3 above and below. It is taken once, so
    // later moves of the target are not followed.
    setGeometry(target->geometry().adjusted(-4, -3, 4, 3));
    // Each 0.3 s fade in is followed by a fade out: two pulses.
    m_animation->setDuration(600);
    m_animation->setKeyValueAt(0, 0.0);
    m_animation->setKeyValueAt(0.5, 1.0);
    m_animation->setKeyValueAt(1, 0.0);
    m_animation->setLoopCount(2);
    show();
    raise();
    m_animation->start();
}

void SettingsSearchFlash::setPulse(qreal pulse)
{
    m_pulse = pulse;
    update();
}

void SettingsSearchFlash::paintEvent(QPaintEvent*)
{
    if (m_pulse <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_pulse);
    QColor accent = palette().color(QPalette::Highlight);
    QColor fill = accent;
    fill.setAlphaF(0.15);
    painter.setPen(QPen(accent, 2));
    painter.setBrush(fill);
    // Inset by 1 because the 2-pixel pen is centred on the path and would be clipped at the edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
}
