#include "TessalCore/sftp/SFTPProvider.h"

SFTPProvider::SFTPProvider()
    : UnavailableProvider(QStringLiteral("sftp"), QStringLiteral("SFTP (not available yet)"),
                          QStringLiteral("~"))
{
}
