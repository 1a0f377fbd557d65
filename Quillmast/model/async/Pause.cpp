/*
 * A QCoro timer does the waiting, so the event loop keeps running while the coroutine is
 * suspended.
 */
#include "Quillmast/model/async/Pause.h"

#include <QCoro/QCoroTimer>

QCoro::Task<> timerPause(std::chrono::milliseconds duration)
{
    auto sleeping = QCoro::sleepFor(duration);
    co_await sleeping;
}

Pause pauseOrTimer(Pause pause)
{
    return pause ? std::move(pause) : Pause(&timerPause);
}
