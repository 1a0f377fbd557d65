#pragma once

#include <memory>

struct StoredCredential;
class TessalProvider;

namespace SavedConnectionProviders {

// A new, unconnected provider for a saved connection of any kind, built by
// its kind's row in ConnectionKinds; it reads no keychain and touches no
// network. A kind whose provider has not landed yet gets a provider that
// names the kind and fails every operation with providerNotAvailable.
std::shared_ptr<TessalProvider> makeProvider(const StoredCredential& credential);

}  // namespace SavedConnectionProviders
