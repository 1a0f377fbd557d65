#pragma once

#include "TessalCore/process/ProcessRequest.h"
#include "TessalCore/process/ProcessResult.h"

// The one way the library runs a child process. The child starts in a new
// session (no controlling terminal it could wait on) with default signal
// handling, standard input from /dev/null or from the request's bytes (or a
// pseudo-terminal), and standard output and error read together, so neither
// pipe can fill and stall it. A time-out or an idle time-out ends the
// child's whole process group: SIGTERM, then SIGKILL when it does not go.
// The child is registered with the thread's current
// TransferCancellationToken, so cancel, pause and resume reach it.
class ProcessRunner
{
public:
    // Runs request to its end. Blocking and thread-safe; never call it on the
    // GUI thread. Throws TessalError: notFound naming the program or the
    // working folder when missing, unknown for other start failures,
    // timeout, and operationCancelled when the current token was cancelled.
    static ProcessResult run(const ProcessRequest& request);
    // The same, but a run that times out or is cancelled returns what the
    // child wrote until then, with stoppedBy saying why it ended; start
    // failures still throw.
    static ProcessResult runToEnd(const ProcessRequest& request);
};
