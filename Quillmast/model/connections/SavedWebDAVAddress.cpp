#include "Quillmast/model/connections/SavedWebDAVAddress.h"

#include "Quillmast/model/connections/StoredCredential.h"

namespace SavedConnectionProviders {

QString webDAVAddress(const StoredCredential& credential)
{
    if (credential.endpoint && !credential.endpoint->isEmpty())
        return *credential.endpoint;
    // Saved without its address: the scheme follows the port, the path is gone.
    QString address = credential.port == 443 ? QStringLiteral("https://") : QStringLiteral("http://");
    address += credential.host;
    if (credential.port != 80 && credential.port != 443)
        address += QLatin1Char(':') + QString::number(credential.port);
    return address;
}

}  // namespace SavedConnectionProviders
