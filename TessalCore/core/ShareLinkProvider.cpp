/*
 * Finds the ability by a runtime cast, null when absent.
 */
#include "TessalCore/core/ShareLinkProvider.h"

#include "TessalCore/core/TessalProvider.h"

ShareLinkProvider* ShareLinkProvider::of(TessalProvider* provider)
{
    return dynamic_cast<ShareLinkProvider*>(provider);
}
