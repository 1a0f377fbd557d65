/*
 * Finds the mounted-share ability by a runtime cast; a null provider gives null.
 */
#include "TessalCore/core/MountBackedProvider.h"

#include "TessalCore/core/TessalProvider.h"

const MountBackedProvider* MountBackedProvider::of(const TessalProvider* provider)
{
    return dynamic_cast<const MountBackedProvider*>(provider);
}
