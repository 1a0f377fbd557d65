#pragma once

#include "TessalCore/transfer/ChildProcessHandle.h"

#include <chrono>
#include <poll.h>
#include <sys/types.h>
#include <unistd.h>

namespace test {

// Long enough for any machine to end a signalled process; never waited out.
inline constexpr std::chrono::seconds kProcessEndPatience{30};

// True once the process with pid has ended (or was already gone), waiting
// at most kProcessEndPatience; any process, not only a child of this one.
inline bool endsWithinPatience(pid_t pid)
{
    const int pidfd = ChildProcessHandle::openPidfd(pid);
    if (pidfd < 0)
        return true;
    pollfd entry{pidfd, POLLIN, 0};
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kProcessEndPatience);
    const bool ended = ::poll(&entry, 1, int(wait.count())) == 1;
    ::close(pidfd);
    return ended;
}

}  // namespace test
