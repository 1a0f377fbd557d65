#pragma once

#include "TessalCore/core/UnavailableProvider.h"

// A file system contributed by a JavaScript plug-in. Not available yet: every operation fails with
// providerNotAvailable.
class JSPluginProvider final : public UnavailableProvider
{
public:
    JSPluginProvider();

    ProviderTraits traits() const override;
};
