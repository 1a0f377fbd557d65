#pragma once

#include "TessalCore/core/ProviderCapabilities.h"

// An optional ability: a provider that reports its capability flags.
// Found at run time with dynamic_cast on a TessalProvider.
class CapableProvider
{
public:
    virtual ~CapableProvider() = default;
    virtual ProviderCapabilities capabilities() const = 0;
};
