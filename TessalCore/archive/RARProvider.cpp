#include "TessalCore/archive/RARProvider.h"

RARProvider::RARProvider(QString archivePath)
    : ArchiveProvider(QStringLiteral("rar"), QStringLiteral("RAR archive (not available yet)"),
                      std::move(archivePath))
{
}
