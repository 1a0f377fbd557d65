/*
 * Finds the ability by a runtime cast; null if provider lacks it.
 */
#include "TessalCore/core/TimedShareLinkAbility.h"

#include "TessalCore/core/TessalProvider.h"

TimedShareLinkAbility* TimedShareLinkAbility::of(TessalProvider* provider)
{
    return dynamic_cast<TimedShareLinkAbility*>(provider);
}
