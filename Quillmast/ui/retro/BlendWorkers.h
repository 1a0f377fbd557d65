#pragma once

#include <functional>

// Threads of the CRT overlay's own that take parts of a large blend: a
// frame's blend then holds the GUI thread for a fraction of its pixels.
// They are the overlay's alone, so work queued elsewhere in the application
// never holds a frame up.
namespace BlendWorkers {

// How many parts a blend may be cut into: the calling thread's and one for
// each worker; 1 on a processor with one core.
int parts();
// Calls part(0) ... part(count - 1), part 0 on the calling thread and the
// others on the workers, and returns once every one has returned.
void run(int count, const std::function<void(int index)>& part);

}  // namespace BlendWorkers
