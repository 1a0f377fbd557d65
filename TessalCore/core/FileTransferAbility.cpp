/*
 * Asks a provider at run time whether it also implements file transfers.
 */
#include "TessalCore/core/FileTransferAbility.h"

#include "TessalCore/core/TessalProvider.h"

FileTransferAbility* transferAbility(TessalProvider& provider)
{
    // Casting a pointer gives null on a mismatch, not an exception.
    return dynamic_cast<FileTransferAbility*>(&provider);
}
