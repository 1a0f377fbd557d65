#pragma once

#include "TessalCore/archive/ArchiveProvider.h"

// A tar-family archive, or another format bsdtar reads.
class TarArchiveProvider : public ArchiveProvider
{
public:
    explicit TarArchiveProvider(QString archivePath);

    ProviderTraits traits() const override;
};
