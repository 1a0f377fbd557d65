#pragma once

#include <memory>

struct StoredCredential;
class TessalProvider;

namespace SavedConnectionProviders {

// A new, unconnected provider for a saved connection of any kind; it reads
// no keychain and touches no network. An SFTP connection gets an
// SFTPProvider with the record's server, user, password, keys and jump host
// (rooted at "~"); an S3 connection an S3Provider on the record's bucket,
// region and endpoint with the access key as user and the secret as
// password. Kinds whose provider has not landed
// yet get a provider that names the kind and fails every operation with
// providerNotAvailable.
std::shared_ptr<TessalProvider> makeProvider(const StoredCredential& credential);

}  // namespace SavedConnectionProviders
