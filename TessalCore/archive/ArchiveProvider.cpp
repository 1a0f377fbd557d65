#include "TessalCore/archive/ArchiveProvider.h"

ArchiveProvider::ArchiveProvider(QString providerID, QString displayName, QString archivePath)
    : UnavailableProvider(std::move(providerID), std::move(displayName))
    , m_archivePath(std::move(archivePath))
{
}
