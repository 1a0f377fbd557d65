/*
 * Gives TessalError the failure as cause and its path separately.
 */
#include "TessalCore/platform/PlatformException.h"

PlatformException::PlatformException(PlatformError error)
    : TessalError(Kind::unknown, error, error.path)
{
}
