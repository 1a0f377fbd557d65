#pragma once

#include <QByteArray>
#include <QString>

#include "TessalCore/core/ByteStream.h"

// Reads whole regular files. Anything else is refused before a read could
// block (a FIFO without a writer) or never end (a device such as /dev/zero).
class RegularFileReader
{
public:
    // Throws TessalError naming path: notFound when it is missing,
    // permissionDenied when it may not be read, notAFile for a folder, FIFO,
    // socket or device, unknown for any other failure.
    static QByteArray read(const QString& path);
    // The same file handed to sink in pieces of ByteStream::chunkBytes.
    static void readInPieces(const QString& path, const ByteStream::Sink& sink);
    // The same file, opened now, as a source that gives one piece per call
    // and an empty one at its end. The file stays open while the source lives.
    static ByteStream::Source openSource(const QString& path);
};
