#pragma once

#include <QtGlobal>

#include <chrono>

// How much one call into a plug-in's script may use before it is stopped.
struct ScriptLimits
{
    // How long one call may hold the GUI thread, the promise jobs drained at its end included.
    std::chrono::milliseconds time{5000};
    // The plug-in's heap, its array buffers included.
    qint64 heapBytes = qint64(512) << 20;
    // How long one of the plug-in's shell commands may run before it is stopped.
    std::chrono::milliseconds shellCommandTime{600000};
};

enum class ScriptStop { none, time, memory };
