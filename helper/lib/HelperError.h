#pragma once

#include <QString>

#include <optional>

// The helper's error codes. Replies carry texts; the codes are for callers
// that report a helper failure as an error of their own.
enum class HelperError {
    authorizationFailed = 1,
    commandFailed = 2,
    fileNotFound = 3,
    permissionDenied = 4,
    invalidArgument = 5,
    operationFailed = 6,
    connectionFailed = 7,
};

namespace HelperErrors {

// The case of a code; none for a code outside 1 to 7.
std::optional<HelperError> fromCode(int code);
// The fixed English text of a case.
QString localizedDescription(HelperError error);

}  // namespace HelperErrors
