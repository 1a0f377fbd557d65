#pragma once

// How many allocation arenas glibc may make. By default each new thread may
// get one of its own, up to eight per core, and every arena keeps what was
// freed in it; the I/O pool's workers, which come and go, would each leave
// an arena holding listings long dropped. A few arenas keep the workers
// from queuing on one lock and leave far less memory scattered.
class MallocArenas
{
public:
    static constexpr int maximum = 4;

    // Call first thing in main, before any thread starts.
    static void limit();
};
