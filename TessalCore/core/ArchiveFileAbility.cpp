/*
 * Finds the ability by a run-time cast; null gives null.
 */
#include "TessalCore/core/ArchiveFileAbility.h"

#include "TessalCore/core/TessalProvider.h"

const ArchiveFileAbility* ArchiveFileAbility::of(const TessalProvider* provider)
{
    return dynamic_cast<const ArchiveFileAbility*>(provider);
}
