#pragma once

#include <cstddef>
#include <functional>

// One job of count items split into chunks that the calling thread and a
// few threads of the I/O pool take in turn, one core each at most. The
// caller works too, so a pool whose threads are all taken slows the job
// down but never stalls it; a thread that starts after the last chunk was
// taken does nothing. Few wake-ups: a thread takes a whole chunk at a time.
namespace PoolChunkRun {

// Calls work(first, end) for consecutive ranges covering [0, count) and
// returns once every call has returned.
void run(std::size_t count, std::size_t chunk, const std::function<void(std::size_t, std::size_t)>& work);

}  // namespace PoolChunkRun
