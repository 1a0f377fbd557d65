#include "TessalCore/transfer/ProcessTree.h"

#include "TessalCore/transfer/ChildProcessHandle.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <unistd.h>

namespace {

QByteArray readProcFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // /proc files report no size: read until the end.
    return file.readAll();
}

bool contains(const std::vector<std::shared_ptr<ChildProcessHandle>>& members, pid_t pid)
{
    for (const auto& member : members) {
        if (member->pid() == pid)
            return true;
    }
    return false;
}

}  // namespace

ProcessTree::ProcessTree(std::shared_ptr<ChildProcessHandle> root)
    : m_members{std::move(root)}
{
}

ProcessTree::~ProcessTree() = default;

void ProcessTree::signal(int signal)
{
    signalGroup(signal);
    walk(m_members.front(), signal);
}

void ProcessTree::resignal(int signal)
{
    signalGroup(signal);
    for (const auto& member : m_members)
        member->sendSignal(signal);
}

// By value: the members list grows during the walk and moves its elements.
void ProcessTree::walk(std::shared_ptr<ChildProcessHandle> process, int signal)
{
    process->sendSignal(signal);
    const QList<pid_t> children = childrenOf(process->pid());
    // A parent that ended may have been reaped and its pid reused: its
    // listing would then be another process's children.
    if (!process->isRunning())
        return;
    for (const pid_t child : children) {
        if (child <= 0 || contains(m_members, child))
            continue;
        const int pidfd = ChildProcessHandle::openPidfd(child);
        if (pidfd < 0)
            continue;
        auto handle = std::make_shared<ChildProcessHandle>(child, pidfd);
        // The pidfd now pins whatever process has this pid; it is our
        // descendant only if its parent is still the live process we walked.
        if (parentOf(child) != process->pid() || !process->isRunning())
            continue;
        m_members.push_back(handle);
        walk(handle, signal);
    }
}

void ProcessTree::signalGroup(int signal) const
{
    const ChildProcessHandle& root = *m_members.front();
    if (!root.isRunning())
        return;
    // Only a group the child leads (the runner starts children in their own
    // session); never the group this process belongs to.
    const pid_t group = ::getpgid(root.pid());
    if (group != root.pid() || group == ::getpgrp())
        return;
    ::kill(-group, signal);
}

QList<pid_t> ProcessTree::childrenOf(pid_t pid)
{
    QList<pid_t> children;
    const QString taskDir = QStringLiteral("/proc/%1/task").arg(pid);
    const QStringList threads = QDir(taskDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& thread : threads) {
        const QByteArray list
            = readProcFile(taskDir + QLatin1Char('/') + thread + QStringLiteral("/children"));
        for (const QByteArray& field : list.split(' ')) {
            bool ok = false;
            const pid_t child = field.trimmed().toInt(&ok);
            if (ok && child > 0 && !children.contains(child))
                children.append(child);
        }
    }
    return children;
}

pid_t ProcessTree::parentOf(pid_t pid)
{
    const QByteArray stat = readProcFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // "pid (comm) state ppid ...": comm may hold spaces and parentheses.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 2)
        return -1;
    bool ok = false;
    const pid_t parent = fields.at(1).toInt(&ok);
    return ok ? parent : -1;
}
