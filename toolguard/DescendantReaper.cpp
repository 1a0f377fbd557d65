#include "DescendantReaper.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string readFile(const std::string& path)
{
    std::string content;
    if (FILE* file = std::fopen(path.c_str(), "re")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            content.append(buffer, got);
        std::fclose(file);
    }
    return content;
}

// The direct children of pid over all its threads.
std::vector<pid_t> childrenOf(pid_t pid)
{
    std::vector<pid_t> children;
    const std::string taskDir = "/proc/" + std::to_string(pid) + "/task";
    DIR* tasks = ::opendir(taskDir.c_str());
    if (!tasks)
        return children;
    while (const dirent* task = ::readdir(tasks)) {
        if (task->d_name[0] == '.')
            continue;
        const std::string list = readFile(taskDir + '/' + task->d_name + "/children");
        const char* cursor = list.c_str();
        char* end = nullptr;
        for (long child = std::strtol(cursor, &end, 10); end != cursor;
             child = std::strtol(cursor, &end, 10)) {
            children.push_back(pid_t(child));
            cursor = end;
        }
    }
    ::closedir(tasks);
    return children;
}

void stopTree(pid_t pid, std::vector<pid_t>& reached)
{
    ::kill(pid, SIGSTOP);
    reached.push_back(pid);
    for (const pid_t child : childrenOf(pid))
        stopTree(child, reached);
}

}  // namespace

bool DescendantReaper::stopAndKillTree()
{
    std::vector<pid_t> reached;
    for (const pid_t child : childrenOf(::getpid()))
        stopTree(child, reached);
    for (const pid_t pid : reached)
        ::kill(pid, SIGKILL);
    return !reached.empty();
}

void DescendantReaper::killAll()
{
    // A process may fork before a stop reaches it, so its new child escapes
    // the walk; once its parent is killed it comes here, and the next round
    // finds it. Zombies are listed too, so rounds go on until all are reaped.
    const timespec pause{0, 5 * 1000 * 1000};
    while (stopAndKillTree()) {
        reapEnded();
        ::nanosleep(&pause, nullptr);
    }
}

void DescendantReaper::reapEnded()
{
    while (::waitpid(-1, nullptr, WNOHANG) > 0) { }
}
