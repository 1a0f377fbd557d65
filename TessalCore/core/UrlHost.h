#pragma once

#include <QString>

// A host as a URL's authority must carry it: an IPv6 literal ("::1") in
// square brackets, so its colons are not read as the port's; a name, an
// IPv4 address or a host already in brackets unchanged.
namespace UrlHost {

QString bracketed(const QString& host);

}  // namespace UrlHost
