/*
 * Looks up the row of the credential's type and lets its factory build the provider; a row without
 * a factory gives an UnavailableProvider that carries the type's raw text and the kind's name.
 */
#include "Quillmast/model/connections/SavedConnectionProviders.h"

#include "Quillmast/model/connections/ConnectionKinds.h"
#include "TessalCore/core/UnavailableProvider.h"

namespace SavedConnectionProviders {

std::shared_ptr<TessalProvider> makeProvider(const StoredCredential& credential)
{
    const ConnectionKind& kind = ConnectionKinds::of(credential.type);
    if (kind.makeProvider)
        return kind.makeProvider(credential);
    return std::make_shared<UnavailableProvider>(StoredCredential::toRaw(credential.type),
                                                 kind.name + QStringLiteral(" (not available yet)"));
}

}  // namespace SavedConnectionProviders
