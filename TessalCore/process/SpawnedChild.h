#pragma once

#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/process/ProcessResult.h"

#include <QString>

#include <sys/types.h>

#include <memory>

class ChildProcessHandle;
class ProcessTree;
struct ProcessRequest;

// A child started for ProcessRunner: in its own session, with the parent's
// ends of its standard pipes. The child stays unreaped until reap(), so its
// pid, which is also its process group's id, cannot be reused meanwhile. A
// child dropped before reap() is killed with its group and then reaped.
class SpawnedChild
{
public:
    // Throws TessalError when the child cannot be started.
    explicit SpawnedChild(const ProcessRequest& request);
    ~SpawnedChild();
    SpawnedChild(const SpawnedChild&) = delete;
    SpawnedChild& operator=(const SpawnedChild&) = delete;

    // Signals the process group and every descendant that can still be found.
    void signalGroup(int signal);
    // Waits for the child to end and collects its status.
    ProcessResult reap();

    QString program;
    std::shared_ptr<ChildProcessHandle> handle;
    // Absent when standard input is /dev/null or fully written.
    FileDescriptor input;
    FileDescriptor output;
    FileDescriptor error;

private:
    std::unique_ptr<ProcessTree> m_tree;
    pid_t m_pid = -1;
    bool m_reaped = false;
};
