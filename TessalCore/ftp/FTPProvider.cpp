#include "TessalCore/ftp/FTPProvider.h"

FTPProvider::FTPProvider()
    : UnavailableProvider(QStringLiteral("ftp"), QStringLiteral("FTP (not available yet)"),
                          QStringLiteral("/"))
{
}
