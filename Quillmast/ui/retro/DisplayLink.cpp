/*
 * Drives frame callbacks from a repeating QTimer: the factory reads the refresh rate of the view's
 * screen, the constructor turns it into an interval, and timeouts between start and stop emit
 * frame.
 */
#include "Quillmast/ui/retro/DisplayLink.h"

#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

DisplayLink::Factory DisplayLink::timerFactory()
{
    return [](QWidget* view) -> std::unique_ptr<DisplayLink> {
        const QScreen* screen = view ? view->screen() : nullptr;
        const double rate = screen ? screen->refreshRate() : 0;
        return std::make_unique<TimerDisplayLink>(std::isfinite(rate) && rate > 0 ? rate : 60);
    };
}

TimerDisplayLink::TimerDisplayLink(double refreshRate)
    : m_timer(new QTimer(this))
{
    m_timer->setTimerType(Qt::PreciseTimer);
    // 60 Hz gives 16.67 ms, rounded to 17; rates above 2000 Hz would round to 0 and are held at 1.
    m_timer->setInterval(std::max(1, int(std::lround(1000 / refreshRate))));
    connect(m_timer, &QTimer::timeout, this, &DisplayLink::frame);
}

void TimerDisplayLink::start()
{
    m_timer->start();
}

void TimerDisplayLink::stop()
{
    m_timer->stop();
}

bool TimerDisplayLink::isRunning() const
{
    return m_timer->isActive();
}

int TimerDisplayLink::intervalMs() const
{
    return m_timer->interval();
}
