/*
 * Finds the ability by a runtime cast; null if provider lacks it.
 */
#include "TessalCore/core/SSHSessionAbility.h"

#include "TessalCore/core/TessalProvider.h"

const SSHSessionAbility* SSHSessionAbility::of(const TessalProvider* provider)
{
    return dynamic_cast<const SSHSessionAbility*>(provider);
}
