#pragma once

#include <QString>

#include <exception>

class TessalError;
struct PlatformError;

// Decides whether a failed transfer item is worth another automatic attempt
// and how long to wait before it. Pure functions; callable from any thread.
// How many attempts an item gets is TransferSettings::automaticRetryBudget().
class RetryRules
{
public:
    // Seconds before retry number attempt (1 for the first): 1, 2, 4, then 8.
    static double retryDelay(int attempt);

    // True for failures that look temporary: a dropped connection, a
    // time-out, a busy resource. A message that reads as permanent ("permission
    // denied", "no space", "cancel", ...) is never retried, whatever its code.
    static bool isTransient(const std::exception_ptr& error);
    static bool isTransient(const TessalError& error);
    static bool isTransient(const PlatformError& error);

    // True when the text contains one of the phrases that mark a failure as permanent.
    static bool looksPermanent(const QString& message);
    // True when the domain and code name a failure that will not go away by itself.
    static bool isPermanentCode(const PlatformError& error);
};
