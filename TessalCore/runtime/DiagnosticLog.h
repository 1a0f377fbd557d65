#pragma once

#include "TessalCore/runtime/Clock.h"

#include <QString>

#include <memory>

class UserDefaults;

// Records what file operations did, one line per event, in
// $XDG_STATE_HOME/quillmast/logs/diagnostic.log, and mirrors it to the Qt
// logging category "qm.fileops". Callable from any thread; never blocks the
// caller and never reports a failure. Control characters in the category and
// the message are written as escapes (\n, \r, \t, \xNN), so text that came
// from a server cannot start a line of its own. A file that has grown past
// 1 MiB is dropped whole and started afresh with the next line.
class DiagnosticLog
{
public:
    // The process-wide log.
    static DiagnosticLog& shared();

    // A log writing to logPath, reading its switch from defaults and its time
    // stamps from clock; tests make their own.
    DiagnosticLog(QString logPath, UserDefaults* defaults, const Clock& clock = Clock::system());
    ~DiagnosticLog();

    // "diagnosticLoggingEnabled": absent or not a Boolean means enabled.
    bool isEnabled() const;
    // Where the shared log writes, computed without touching the disk.
    static QString logPath();

    void log(const QString& category, const QString& message);

    // Waits until every line handed over so far is written (tests, quitting).
    void flush();

private:
    class Writer;
    std::unique_ptr<Writer> m_writer;
    UserDefaults* m_defaults;
    const Clock& m_clock;
};
