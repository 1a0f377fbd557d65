#include "TessalCore/archive/ZIPProvider.h"

ZIPProvider::ZIPProvider(QString archivePath)
    : ArchiveProvider(QStringLiteral("zip"), QStringLiteral("ZIP archive (not available yet)"),
                      std::move(archivePath))
{
}
