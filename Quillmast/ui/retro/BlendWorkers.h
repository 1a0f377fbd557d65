#pragma once

#include <functional>

// Threads of the CRT overlay's own that share a large blend with the GUI
// thread: a frame's blend then holds the GUI thread for a fraction of its
// pixels. They are the overlay's alone, so work queued elsewhere in the
// application never holds a frame up.
namespace BlendWorkers {

// How many threads may share a blend: the calling one and the workers; 1
// on a processor with one core.
int threads();
// Calls part(0) ... part(count - 1) once each and returns once every one
// has returned. The calling thread and the workers take the parts in turn
// as each gets free, so the calling thread never waits for a worker to wake
// up: one that wakes late finds fewer parts left, or none.
void run(int count, const std::function<void(int index)>& part);

}  // namespace BlendWorkers
