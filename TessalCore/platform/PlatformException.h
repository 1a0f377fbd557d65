#pragma once

#include "TessalCore/core/TessalError.h"

// Thrown where an operation passes a platform failure on unchanged. It counts
// as TessalError::unknown with the failure as its cause, in the failure's own
// words and naming its path.
class PlatformException : public TessalError
{
public:
    explicit PlatformException(PlatformError error);

    const PlatformError& error() const { return *underlying(); }
};
