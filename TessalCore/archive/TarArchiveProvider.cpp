#include "TessalCore/archive/TarArchiveProvider.h"

#include <typeinfo>

TarArchiveProvider::TarArchiveProvider(QString archivePath)
    : ArchiveProvider(QStringLiteral("tar"), QStringLiteral("Archive (not available yet)"),
                      std::move(archivePath))
{
}

ProviderTraits TarArchiveProvider::traits() const
{
    ProviderTraits traits;
    // A class built on this one answers for itself.
    traits.isArchive = typeid(*this) == typeid(TarArchiveProvider);
    return traits;
}
