/*
 * Turns helper error codes into enum cases, and cases into fixed texts.
 */
#include "helper/lib/HelperError.h"

std::optional<HelperError> HelperErrors::fromCode(int code)
{
    // The range test suffices only because the cases run from 1 to 7 without a gap; a case added
    // after connectionFailed needs the upper bound moved too.
    if (code < int(HelperError::authorizationFailed) || code > int(HelperError::connectionFailed))
        return std::nullopt;
    return HelperError(code);
}

QString HelperErrors::localizedDescription(HelperError error)
{
    switch (error) {
    case HelperError::authorizationFailed: return QStringLiteral("Authorization failed");
    case HelperError::commandFailed: return QStringLiteral("Command execution failed");
    case HelperError::fileNotFound: return QStringLiteral("File not found");
    case HelperError::permissionDenied: return QStringLiteral("Permission denied");
    case HelperError::invalidArgument: return QStringLiteral("Invalid argument");
    case HelperError::operationFailed: return QStringLiteral("Operation failed");
    case HelperError::connectionFailed: return QStringLiteral("Failed to connect to helper");
    }
    // Reached only by a value that is none of the cases.
    return {};
}
