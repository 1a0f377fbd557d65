#include "TessalCore/archive/RARProvider.h"

#include <typeinfo>

RARProvider::RARProvider(QString archivePath)
    : ArchiveProvider(QStringLiteral("rar"), QStringLiteral("RAR archive (not available yet)"),
                      std::move(archivePath))
{
}

ProviderTraits RARProvider::traits() const
{
    ProviderTraits traits;
    // A class built on this one answers for itself.
    traits.isArchive = typeid(*this) == typeid(RARProvider);
    return traits;
}
