/*
 * Finds the peer copy ability by a runtime cast of the provider's address.
 */
#include "TessalCore/core/PeerCopyAbility.h"

#include "TessalCore/core/TessalProvider.h"

PeerCopyAbility* peerCopyAbility(TessalProvider& provider)
{
    return dynamic_cast<PeerCopyAbility*>(&provider);
}
