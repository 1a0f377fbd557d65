#pragma once

#include <QByteArray>
#include <QString>

// Reads whole regular files. Anything else is refused before a read could
// block (a FIFO without a writer) or never end (a device such as /dev/zero).
class RegularFileReader
{
public:
    // Throws TessalError naming path: notFound when it is missing,
    // permissionDenied when it may not be read, notAFile for a folder, FIFO,
    // socket or device, unknown for any other failure.
    static QByteArray read(const QString& path);
};
