#pragma once

#include "TessalCore/archive/ArchiveProvider.h"

// A ZIP archive.
class ZIPProvider : public ArchiveProvider
{
public:
    explicit ZIPProvider(QString archivePath);

    ProviderTraits traits() const override;
};
