#include "TessalCore/archive/TarArchiveProvider.h"

TarArchiveProvider::TarArchiveProvider(QString archivePath)
    : ArchiveProvider(QStringLiteral("tar"), QStringLiteral("Archive (not available yet)"),
                      std::move(archivePath))
{
}
