/*
 * Gives a null provider default traits, so callers need no null check.
 */
#include "TessalCore/core/ProviderTraits.h"

#include "TessalCore/core/TessalProvider.h"

ProviderTraits ProviderTraits::of(const TessalProvider* provider)
{
    return provider ? provider->traits() : ProviderTraits();
}
