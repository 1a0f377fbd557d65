#pragma once

#include "TessalCore/transfer/TransferPacer.h"

#include <functional>

class Clock;
class DiagnosticLog;
class UserDefaults;

// The points a replace of an existing destination passes, in order: staged
// (the complete new item waits, the destination is untouched); for a
// folder or a change of kind, exchanged (the new item holds the destination
// name, the old one the new one's former name) and setAside (the old one
// holds its "old" sibling name); and replaced (only cleaning up is left).
// A file system that cannot exchange passes setAside (the old item renamed
// aside, the destination name empty) instead of exchanged.
enum class ReplaceStep { staged, exchanged, setAside, replaced };

// What the local copy, move and resumable copy use besides their arguments:
// the settings they read, the log they write, and the clock and wait of
// their pacing. Tests pass their own. A missing part means none: no
// settings (no cap), no log, real time.
struct LocalCopyEnvironment
{
    const UserDefaults* defaults = nullptr;
    DiagnosticLog* log = nullptr;
    const Clock* clock = nullptr;
    TransferPacer::Wait wait;
    // Called at every ReplaceStep, on the replacing thread; a test holds the
    // operation there to see what an interruption would leave.
    std::function<void(ReplaceStep)> replaceStep;

    // The application's defaults, the shared log and real time.
    static LocalCopyEnvironment shared();
};
