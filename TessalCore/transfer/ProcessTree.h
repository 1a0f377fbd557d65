#pragma once

#include <QList>

#include <sys/types.h>

#include <memory>
#include <vector>

class ChildProcessHandle;

// The process tree of a registered child: the child, its descendants found
// through /proc/<pid>/task/*/children, and the process group it leads (which
// still holds descendants whose parent has already exited). Descendants are
// held by pidfds opened while their parent is known alive and still their
// parent, so a pid reused by an unrelated process is never signalled.
class ProcessTree
{
public:
    explicit ProcessTree(std::shared_ptr<ChildProcessHandle> root);
    ~ProcessTree();

    // Sends signal to the group, then walks the tree from the root, signalling
    // each process before listing its children: a stopped parent cannot add
    // children behind the walk. Remembers every process reached.
    void signal(int signal);
    // Sends signal to the group and to every process reached so far, without
    // walking again: members that exited meanwhile are skipped, and children
    // whose parent just died are not lost.
    void resignal(int signal);

    // The direct children of pid over all its threads; empty when unknown.
    static QList<pid_t> childrenOf(pid_t pid);
    // The parent pid of pid, or -1.
    static pid_t parentOf(pid_t pid);

private:
    void walk(std::shared_ptr<ChildProcessHandle> process, int signal);
    void signalGroup(int signal) const;

    std::vector<std::shared_ptr<ChildProcessHandle>> m_members;
};
