#pragma once

#include <QtGlobal>

namespace bench {

// This process's resident memory and thread count, as /proc/self/status
// reports them; zero for what cannot be read.
struct ProcessStatus
{
    qint64 residentBytes = 0;
    int threads = 0;

    static ProcessStatus current();
};

}  // namespace bench
