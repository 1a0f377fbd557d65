/*
 * Any colon counts as IPv6, so host must come without a port.
 */
#include "TessalCore/core/UrlHost.h"

namespace UrlHost {

QString bracketed(const QString& host)
{
    if (!host.contains(QLatin1Char(':')) || host.startsWith(QLatin1Char('[')))
        return host;
    return QLatin1Char('[') + host + QLatin1Char(']');
}

}  // namespace UrlHost
