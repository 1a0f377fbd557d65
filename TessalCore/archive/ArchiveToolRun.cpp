/*
 * Turns one tool process into a result that callers can inspect, and judges whether a run with
 * warnings still counts as successful. A TessalError from the runner becomes error text instead of
 * reaching the caller.
 */
#include "TessalCore/archive/ArchiveToolRun.h"

#include "TessalCore/core/StrictUtf8.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/process/ProcessRunner.h"

#include <algorithm>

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

bool ArchiveToolRun::succeededWithWarnings(const QStringList& harmless) const
{
    if (succeeded())
        return true;
    // Blank text must be refused here, because all_of is true for an empty list of lines.
    if (status != 1 || cancelled || !errorText || errorText->trimmed().isEmpty())
        return false;
    const QStringList lines = errorText->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return std::all_of(lines.begin(), lines.end(), [&](const QString& line) {
        // Only the first ": " splits the line, so "zip: a: b" needs the exact entry "a: b" in
        // harmless.
        const qsizetype colon = line.indexOf(QStringLiteral(": "));
        return colon >= 0 && harmless.contains(line.mid(colon + 2));
    });
}
