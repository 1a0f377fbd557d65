#pragma once

#include <QString>

#include <exception>

// The words of a caught error for a log line, whatever its type: a dropped
// error still leaves a trace of what it was.
class CaughtError
{
public:
    // A TessalError's description, another exception's what().
    static QString describe(const std::exception_ptr& error);
};
