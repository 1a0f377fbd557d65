#pragma once

#include <chrono>
#include <functional>

// Work that keeps cores busy for a while as a side task of what the user
// watches: the records of a large folder past its first rows, the ranks of
// its names. It runs on threads of its own, at a lower priority than the
// threads of the process that made them, so that where cores are few the
// window's frames are not held back behind it; with nothing else to run it
// takes the cores as before. Work that a caller waits for does not belong
// here.
void startBulkWork(std::function<void()> work);

// Waits up to timeout for the bulk work under way; true when none is left.
bool waitForBulkWork(std::chrono::milliseconds timeout);
