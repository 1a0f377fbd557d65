/*
 * Finds the ability by a run-time cast; null gives null.
 */
#include "TessalCore/core/ChmodAbility.h"

#include "TessalCore/core/TessalProvider.h"

ChmodAbility* ChmodAbility::of(TessalProvider* provider)
{
    return dynamic_cast<ChmodAbility*>(provider);
}
