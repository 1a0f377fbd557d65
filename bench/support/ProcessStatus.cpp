/*
 * Scans the kernel's text report of this process line by line and keeps two of its values.
 */
#include "bench/support/ProcessStatus.h"

#include <cstdio>

namespace bench {

ProcessStatus ProcessStatus::current()
{
    ProcessStatus status;
    FILE* file = std::fopen("/proc/self/status", "r");
    if (!file)
        return status;
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        long long kib = 0;
        int threads = 0;
        // The blank in the format matches the tab and padding after the colon; 2048 kB becomes
        // 2,097,152 bytes.
        if (std::sscanf(line, "VmRSS: %lld kB", &kib) == 1)
            status.residentBytes = kib * 1024;
        else if (std::sscanf(line, "Threads: %d", &threads) == 1)
            status.threads = threads;
    }
    std::fclose(file);
    return status;
}

}  // namespace bench
