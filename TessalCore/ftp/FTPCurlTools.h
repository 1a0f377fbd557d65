#pragma once

#include <QString>

// The curl an FTP provider runs, and the certificate authorities it trusts
// for FTPS: empty means curl's own store. Tests pass their test CA here.
struct FTPCurlTools
{
    QString curl = QStringLiteral("/usr/bin/curl");
    QString caFile;
};
