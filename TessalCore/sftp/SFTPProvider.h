#pragma once

#include "TessalCore/core/UnavailableProvider.h"

// A server reached over SFTP. Not available yet: every operation fails with providerNotAvailable.
class SFTPProvider : public UnavailableProvider
{
public:
    SFTPProvider();
};
