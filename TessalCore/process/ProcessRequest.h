#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

// A program to run with its argument vector. Nothing goes through a shell:
// every argument reaches the program exactly as it is here.
struct ProcessRequest
{
    // An absolute path, or a bare name looked up in PATH.
    QString program;
    QStringList arguments;
    // Empty: the caller's own working folder.
    QString workingDirectory;
    // Set on top of the caller's environment, replacing variables of the same name.
    QList<QPair<QString, QString>> environment;
    // Bytes for standard input; absent: standard input is /dev/null.
    std::optional<QByteArray> input;
    // Standard input in pieces, for input too large to hold at once: asked
    // for the next piece (on the thread that runs the child) whenever the
    // child has taken all given so far; an empty piece ends the input. Used
    // instead of input when set.
    std::function<QByteArray()> inputSource;
    // Two-way: standard input stays a pipe after input is written, and each
    // piece of standard output is handed to reply, whose bytes are written
    // next (an empty answer writes nothing yet); no answer at all closes
    // standard input once what is pending is written. For a child that
    // answers requests, such as ssh carrying the SFTP subsystem.
    std::function<std::optional<QByteArray>(const QByteArray&)> reply;
    // Absent: the process may run as long as it likes.
    std::optional<std::chrono::milliseconds> timeout;
    // Absent: no limit. Otherwise the run times out once the child has
    // written nothing, on either stream, for this long: long work that keeps
    // reporting runs on, a stalled one ends.
    std::optional<std::chrono::milliseconds> idleTimeout;
    // Standard input and output are a new pseudo-terminal that the child has
    // as its controlling terminal (standard error stays a pipe): sftp and scp
    // print their progress meters only to a terminal. What the child writes
    // arrives with the terminal's line endings ("\r\n").
    bool terminal = false;
    // Called with each piece of standard output as it arrives, on the thread
    // that runs the child.
    std::function<void(const QByteArray&)> onOutput;
    // False: standard output goes to onOutput only and the result holds none,
    // so a tool that rewrites a meter for hours costs no memory.
    bool keepOutput = true;
    // An open descriptor, such as a file the caller made, that standard
    // output goes straight into instead of a pipe: the bytes never pass
    // through this process, and onOutput and the result see none of them.
    // -1: a pipe. A terminal request keeps its terminal.
    int outputFile = -1;
    // Called about every tickInterval while the child runs, on the thread
    // that runs it, for watching what it does from outside (the size of
    // the file it writes).
    std::function<void()> onTick;
    std::chrono::milliseconds tickInterval{200};
    // Absent: no limit. Otherwise, once the kept standard output holds more
    // than this many bytes, the child's group is ended and the result holds
    // what came until then (over the limit by at most one read).
    std::optional<qsizetype> outputLimit;
    // Absent: both streams are kept whole. Otherwise each of standard output
    // and standard error keeps only its first streamCap bytes; the rest is
    // still read, so the child never blocks on a full pipe, and dropped.
    std::optional<qsizetype> streamCap;
    // How long the child's group may take to end after SIGTERM before it
    // gets SIGKILL; absent: 2 s.
    std::optional<std::chrono::milliseconds> terminateGrace;
    // Absent: reading goes on until both pipes close. Otherwise it ends this
    // long after the child itself ended, even while a process it left behind
    // still holds a pipe open.
    std::optional<std::chrono::milliseconds> readAfterExit;
    // Absent: standard output is read as soon as any comes. Otherwise, while
    // the child runs, it is read at most once per interval, all that waits
    // at a time: a tool that writes a line per small step (sftp echoing each
    // command of a batch of small files) then wakes this thread once per
    // interval instead of once per line. Only for output that is small
    // beside the child's work: the pipe holds what waits, and a child that
    // fills it waits for the next read.
    std::optional<std::chrono::milliseconds> outputInterval;
};
