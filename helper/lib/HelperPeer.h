#pragma once

#include "helper/lib/UniqueFd.h"

#include <QString>

#include <sys/types.h>

// The process at the other end of a connection, as the kernel names it,
// held by a pidfd so that a reused process id cannot stand in for it.
struct HelperPeer
{
    pid_t pid = 0;
    uid_t uid = 0;
    UniqueFd pidfd;

    // Whether the process named at accept still runs.
    bool isAlive() const;
    // Its start time in clock ticks since boot (field 22 of /proc/PID/stat),
    // which polkit takes with the pid; 0 when unknown.
    quint64 startTime() const;

    // The peer of a connected socket; pid 0 when it cannot be known.
    static HelperPeer of(int socketFd);
};
