#include "TessalCore/archive/ZIPProvider.h"

#include <typeinfo>

ZIPProvider::ZIPProvider(QString archivePath)
    : ArchiveProvider(QStringLiteral("zip"), QStringLiteral("ZIP archive (not available yet)"),
                      std::move(archivePath))
{
}

ProviderTraits ZIPProvider::traits() const
{
    ProviderTraits traits;
    // A class built on this one answers for itself.
    traits.isArchive = typeid(*this) == typeid(ZIPProvider);
    traits.extractsToOtherPane = traits.isArchive;
    return traits;
}
