/*
 * Fills an error value from an errno number and its system text, and formats it as "message:
 * path".
 */
#include "TessalCore/platform/PlatformError.h"

#include <cstring>

PlatformError PlatformError::fromErrno(int errorNumber, const QString& path)
{
    return {posixDomain, errorNumber, QString::fromLocal8Bit(std::strerror(errorNumber)), path};
}

QString PlatformError::localizedDescription() const
{
    if (path.isEmpty())
        return message;
    return QStringLiteral("%1: %2").arg(message, path);
}
