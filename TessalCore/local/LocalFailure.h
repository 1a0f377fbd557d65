#pragma once

#include <QString>

#include <exception>

class TessalError;

// How the local copy and move see a failure that may not be a TessalError.
class LocalFailure
{
public:
    // A TessalError unchanged; anything else wrapped as unknown, so a copy
    // throws one kind of error at its boundary.
    static TessalError asTessalError(const std::exception_ptr& failure);
    // "<domain>#<code>" as the diagnostic log names an error.
    static QString domainAndCode(const std::exception_ptr& failure);
    // The user-facing text.
    static QString description(const std::exception_ptr& failure);
    static bool isCancellation(const std::exception_ptr& failure);
};
