/*
 * Asks by a runtime cast whether a provider can list in a chosen order; null stays null.
 */
#include "TessalCore/core/OrderedListingProvider.h"

#include "TessalCore/core/TessalProvider.h"

OrderedListingProvider* OrderedListingProvider::of(TessalProvider* provider)
{
    return dynamic_cast<OrderedListingProvider*>(provider);
}
