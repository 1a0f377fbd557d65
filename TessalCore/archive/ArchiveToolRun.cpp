#include "TessalCore/archive/ArchiveToolRun.h"

#include "TessalCore/core/StrictUtf8.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/process/ProcessRunner.h"

ArchiveToolRun ArchiveToolRun::run(const ProcessRequest& request)
{
    ArchiveToolRun outcome;
    try {
        const ProcessResult result = ProcessRunner::runToEnd(request);
        outcome.status = result.exitCode;
        outcome.output = result.standardOutput;
        outcome.errorText = decodeStrictUtf8(result.standardError);
        outcome.cancelled = result.stoppedBy == ProcessResult::Stop::cancelled;
    } catch (const TessalError& error) {
        outcome.errorText = error.errorDescription();
    }
    return outcome;
}
