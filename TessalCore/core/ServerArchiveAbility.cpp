/*
 * Finds the ability by a runtime cast, null when absent.
 */
#include "TessalCore/core/ServerArchiveAbility.h"

#include "TessalCore/core/TessalProvider.h"

ServerArchiveAbility* ServerArchiveAbility::of(TessalProvider* provider)
{
    return dynamic_cast<ServerArchiveAbility*>(provider);
}
