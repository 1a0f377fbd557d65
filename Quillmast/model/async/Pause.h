#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

// Waits the given time on the GUI thread. Model code that waits takes one,
// so tests resume it by hand instead of sleeping.
using Pause = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

// The real wait: a timer on the calling thread's event loop.
QCoro::Task<> timerPause(std::chrono::milliseconds duration);

// The given pause, or the real wait when it is empty.
Pause pauseOrTimer(Pause pause);
