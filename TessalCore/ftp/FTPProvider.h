#pragma once

#include "TessalCore/core/UnavailableProvider.h"

// A server reached over FTP or FTPS. Not available yet: every operation fails with providerNotAvailable.
class FTPProvider : public UnavailableProvider
{
public:
    FTPProvider();
};
