#pragma once

#include "TessalCore/archive/ArchiveProvider.h"

// A RAR archive.
class RARProvider : public ArchiveProvider
{
public:
    explicit RARProvider(QString archivePath);

    ProviderTraits traits() const override;
};
