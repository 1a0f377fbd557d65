/*
 * Finds the ability by a run-time cast of the provider's address.
 */
#include "TessalCore/core/BatchTransferAbility.h"

#include "TessalCore/core/TessalProvider.h"

BatchTransferAbility* batchTransferAbility(TessalProvider& provider)
{
    return dynamic_cast<BatchTransferAbility*>(&provider);
}
