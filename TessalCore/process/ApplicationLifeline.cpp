#include "TessalCore/process/ApplicationLifeline.h"

#include "TessalCore/process/BundledProgram.h"

#include <fcntl.h>
#include <unistd.h>

int ApplicationLifeline::readEnd()
{
    // Both ends close on exec: a child gets the read end only where it is
    // handed on, and no child ever holds the write end, which would keep the
    // pipe open after this process ended. Never closed: it lives as long as
    // the process.
    static const int fd = [] {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return -1;
        // Above the descriptor it becomes in the guard: a spawn's dup2 onto
        // the same number would leave it closing on exec.
        const int raised = ::fcntl(ends[0], F_DUPFD_CLOEXEC, 10);
        ::close(ends[0]);
        return raised;
    }();
    return fd;
}

QString ApplicationLifeline::guardProgram()
{
    static const QString path = BundledProgram::path(QStringLiteral("qm-tool-guard"));
    return path;
}
