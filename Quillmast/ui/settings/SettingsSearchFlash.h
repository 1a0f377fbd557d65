#pragma once

#include <QWidget>

class QPropertyAnimation;

// The outline that makes a found setting flash: a rounded frame in the
// palette's highlight colour over the control, which fades in and out twice
// (1.2 s in all) and never takes a click. Its owner removes it afterwards.
class SettingsSearchFlash : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qreal pulse READ pulse WRITE setPulse)

public:
    // Placed over target in target's parent, directly above it; the
    // animation starts at once.
    explicit SettingsSearchFlash(QWidget* target);

    qreal pulse() const { return m_pulse; }
    void setPulse(qreal pulse);
    QPropertyAnimation* animation() const { return m_animation; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_pulse = 0;
    QPropertyAnimation* m_animation;
};
