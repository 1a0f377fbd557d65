#pragma once

#include <QString>

#include <exception>

class TessalError;
struct PlatformError;

// How the local copy and move see a failure that may not be a TessalError.
class LocalFailure
{
public:
    // A TessalError unchanged; anything else wrapped as unknown, so a copy
    // throws one kind of error at its boundary. A full disk or quota, raw or
    // wrapped, is quotaExceeded as for the library's other writes.
    static TessalError asTessalError(const std::exception_ptr& failure);
    // unknown holding the error, or quotaExceeded for a full disk or quota.
    static TessalError asTessalError(const PlatformError& error);
    // Whether the failure is a full disk or quota: nothing more can be
    // written, so a tree copy stops instead of skipping entry after entry.
    static bool isOutOfSpace(const std::exception_ptr& failure);
    // "<domain>#<code>" as the diagnostic log names an error.
    static QString domainAndCode(const std::exception_ptr& failure);
    // The user-facing text.
    static QString description(const std::exception_ptr& failure);
    static bool isCancellation(const std::exception_ptr& failure);
};
