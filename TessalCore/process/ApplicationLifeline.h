#pragma once

#include <QString>

// What ties the tools this process runs to its life: the read end of a pipe
// whose write end only this process holds, so it reads as closed once the
// process is gone however it ended, and the guard program that watches it.
class ApplicationLifeline
{
public:
    // -1 when no pipe could be made.
    static int readEnd();
    // qm-tool-guard beside the application; empty when it is not installed.
    static QString guardProgram();
};
