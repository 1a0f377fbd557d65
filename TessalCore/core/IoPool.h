#pragma once

class QThreadPool;

// The shared pool for blocking I/O: listings, stats, reads. Sized for work
// that waits, not for the CPU count, so a 2-core machine does not starve
// listings behind slow servers.
QThreadPool* ioPool();
