#pragma once

// How many allocation arenas glibc may make, and how much freed memory an
// arena may keep at its top. By default each new thread may get an arena
// of its own, up to eight per core, and every arena keeps what was freed in
// it; the I/O pool's workers, which come and go, would each leave an arena
// holding listings long dropped. A few arenas keep the workers from queuing
// on one lock and leave far less memory scattered.
class MallocArenas
{
public:
    static constexpr int maximum = 4;
    // Left to itself, glibc raises both thresholds to the size of the
    // largest block freed so far (twice that for the top), so a large
    // listing's buffers teach every worker arena to keep megabytes at its
    // top, where malloc_trim does not reach them (it trims only the main
    // arena's top). These are glibc's starting values, kept fixed.
    static constexpr int topKeptBytes = 128 * 1024;
    static constexpr int ownMappingFromBytes = 128 * 1024;

    // Call first thing in main, before any thread starts.
    static void limit();
};
