#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "TessalCore/core/ByteStream.h"
#include "TessalCore/local/FileDescriptor.h"

#include <sys/stat.h>

// Reads whole regular files. Anything else is refused before a read could
// block (a FIFO without a writer) or never end (a device such as /dev/zero).
class RegularFileReader
{
public:
    // The one way content of a user's file is opened: the file path leads
    // to, opened for reading without waiting (a FIFO has no writer to wait
    // for), with its status from the open descriptor. Throws what read
    // throws; the descriptor reads as any blocking one would.
    static FileDescriptor open(const QString& path, struct stat& status);
    static FileDescriptor open(const QString& path);
    // Throws TessalError naming path: notFound when it is missing,
    // permissionDenied when it may not be read, notAFile for a folder, FIFO,
    // socket or device, unknown for any other failure.
    static QByteArray read(const QString& path);
    // A small file of our own (a record or journal): nullopt when it is
    // missing, unreadable, no regular file or larger than largest.
    static std::optional<QByteArray> readSmall(const QString& path, qint64 largest);
    // The same file handed to sink in pieces of ByteStream::chunkBytes.
    static void readInPieces(const QString& path, const ByteStream::Sink& sink);
    // The same file, opened now, as a source that gives one piece per call
    // and an empty one at its end. The file stays open while the source lives.
    static ByteStream::Source openSource(const QString& path);
};
