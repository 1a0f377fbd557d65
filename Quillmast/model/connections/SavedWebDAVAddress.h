#pragma once

#include <QString>

struct StoredCredential;

namespace SavedConnectionProviders {

// The server address of a saved WebDAV connection: the URL it was saved
// with, else (saved without one) http or https by the port, the host, and
// the port unless it is 80 or 443.
QString webDAVAddress(const StoredCredential& credential);

}  // namespace SavedConnectionProviders
