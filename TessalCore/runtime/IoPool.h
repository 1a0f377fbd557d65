#pragma once

#include <chrono>

class QThreadPool;

// The shared pool for blocking I/O: listings, stats, reads. Sized for work
// that waits, not for the CPU count, so a 2-core machine does not starve
// listings behind slow servers.
QThreadPool* ioPool();

// Before main returns: waits for the work under way, bulk work too. Work
// still running after the grace time ends the process with code at once,
// without the static destructors, since a worker that outlived the statics
// it uses would touch freed memory.
void settleIoPoolBeforeExit(int code, std::chrono::milliseconds grace);
