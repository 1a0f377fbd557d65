#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

// A second launch's end of the single-instance hand-over. Blocking: it runs
// in main() before any event loop, or on a worker thread.
class InstanceClient
{
public:
    enum class Outcome {
        // The running instance took the arguments.
        delivered,
        // Nothing listens at the socket path: this launch is the first.
        noInstance,
        // The running instance read the arguments and refused them.
        refused,
        // An instance listens but did not answer in time.
        noAnswer,
    };

    // Sends the arguments to an instance listening at socketPath and waits
    // at most timeout for each step. Throws std::invalid_argument when there
    // is an instance but the arguments pass the bounds of InstanceMessage.
    static Outcome handOver(const QString& socketPath, const QStringList& arguments,
                            std::chrono::milliseconds timeout);
};
