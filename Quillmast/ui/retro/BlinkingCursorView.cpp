/*
 * Paints a filled rectangle that a repeating timer shows and hides; a new rate or blinking state
 * rebuilds the timer, a new colour only repaints.
 */
#include "Quillmast/ui/retro/BlinkingCursorView.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

BlinkingCursorView::BlinkingCursorView(QWidget* parent)
    : QWidget(parent)
{
    updateBlinkTimer();
}

void BlinkingCursorView::setCursorColor(const QColor& color)
{
    m_color = color;
    update();
}

void BlinkingCursorView::setBlinkRate(double rate)
{
    m_blinkRate = rate;
    updateBlinkTimer();
}

void BlinkingCursorView::setBlinking(bool blinking)
{
    m_isBlinking = blinking;
    updateBlinkTimer();
}

void BlinkingCursorView::updateBlinkTimer()
{
    // The QPointer becomes null here, so blinkTimer() gives null if no new timer follows.
    delete m_timer;
    if (m_isBlinking && m_blinkRate > 0 && std::isfinite(m_blinkRate)) {
        // A rate of 2 gives 250 ms per phase; at 1500 the quotient rounds to 0, which the lower
        // bound raises to 1.
        m_timer = new QTimer(this);
        // One shown and one hidden phase per blink.
        m_timer->setInterval(std::max(1, int(std::lround(1000 / (2 * m_blinkRate)))));
        connect(m_timer, &QTimer::timeout, this, [this] {
            m_cursorVisible = !m_cursorVisible;
            update();
        });
        m_timer->start();
        return;
    }
    // Blinking may have ended in a hidden phase, which would leave the cursor invisible.
    m_cursorVisible = true;
    update();
}

void BlinkingCursorView::paintEvent(QPaintEvent*)
{
    if (!m_cursorVisible)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_color);
}
