#pragma once

#include <QString>

#include <optional>

// Wraps a long job run by a shell on a server so that it reports its
// process id once ("QMPID <pid>") and a progress value every second
// ("QMPROGRESS <value>"), and is killed and cleaned up when the connection
// that carries those lines breaks or the script gets HUP, INT, TERM or PIPE.
namespace RemoteWatchdog {

// The script; start, cleanup and progressExpr are shell fragments placed
// as they are (their own words already quoted by the caller).
QString script(const QString& start, const QString& cleanup, const QString& progressExpr);

struct Line
{
    std::optional<qint64> pid;
    std::optional<qint64> progress;
    bool operator==(const Line&) const = default;
};
// What one output line reports; neither for any other line. A process id
// is above zero (a kill of 0 or -1 would reach other processes) and a
// progress never negative.
Line parseLine(const QString& line);

}  // namespace RemoteWatchdog
