#pragma once

#include <QString>

#include <memory>

struct StoredCredential;
class TessalProvider;

namespace SavedConnectionProviders {

// A new, unconnected provider for a saved connection of any kind; it reads
// no keychain and touches no network. An SFTP connection gets an
// SFTPProvider with the record's server, user, password, keys and jump host
// (rooted at "~"); an S3 connection an S3Provider on the record's bucket,
// region and endpoint with the access key as user and the secret as
// password; a WebDAV connection a WebDAVProvider on webDAVAddress; an AFP
// connection an AFPProvider on the record's host and volume (bucket); a
// Rackspace connection a RackspaceProvider on its container (bucket) and
// region with the API key as password; an SMB connection an SMBProvider
// with the mount options of its option string (region), read as its
// dialog reads them, so a share saved with encryption never reopens
// without it; an NFS connection an NFSProvider with its version (region)
// and option string (endpoint). Kinds whose provider has not landed
// yet get a provider that names the kind and fails every operation with
// providerNotAvailable.
std::shared_ptr<TessalProvider> makeProvider(const StoredCredential& credential);

// The server address of a saved WebDAV connection: the URL it was saved
// with, else (saved without one) http or https by the port, the host, and
// the port unless it is 80 or 443.
QString webDAVAddress(const StoredCredential& credential);

}  // namespace SavedConnectionProviders
