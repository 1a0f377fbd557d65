#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class QTimer;

// A text-mode cursor: a filled rectangle that shows and hides blinkRate
// times a second while isBlinking, and stays shown otherwise.
class BlinkingCursorView : public QWidget
{
    Q_OBJECT

public:
    explicit BlinkingCursorView(QWidget* parent = nullptr);

    QColor cursorColor() const { return m_color; }
    void setCursorColor(const QColor& color);
    double blinkRate() const { return m_blinkRate; }
    void setBlinkRate(double rate);
    bool isBlinking() const { return m_isBlinking; }
    void setBlinking(bool blinking);

    bool cursorVisible() const { return m_cursorVisible; }
    // The running blink timer, else null.
    QTimer* blinkTimer() const { return m_timer; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateBlinkTimer();

    QColor m_color = Qt::white;
    double m_blinkRate = 2.0;
    bool m_isBlinking = true;
    bool m_cursorVisible = true;
    QPointer<QTimer> m_timer;
};
