#pragma once

#include "TessalCore/transfer/TransferPacer.h"

class Clock;
class DiagnosticLog;
class UserDefaults;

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

    // The application's defaults, the shared log and real time.
    static LocalCopyEnvironment shared();
};
