#pragma once

#include <QByteArray>
#include <QString>

#include "TessalCore/core/ByteStream.h"

// Writes a whole file through a hidden temporary sibling in the same folder
// (".qm-write-<random>-<name>"), flushed to disk and then renamed into
// place: a failed or interrupted write leaves the old content whole and no
// temporary behind. A replaced file keeps its mode, its extended attributes
// and, where the writer may set it, its owner. A link to a file is written
// through to its target, so it stays a link.
class SafeFileWriter
{
public:
    // Without overwrite, an item that appears at path meanwhile is kept and
    // the write fails with alreadyExists. Throws TessalError naming path:
    // also permissionDenied, quotaExceeded, notADirectory, notAFile (a
    // folder, FIFO, socket or device is in the way) or unknown.
    static void write(const QString& path, const QByteArray& data, bool overwrite);
    // The same, filled from source piece by piece; whatever source throws
    // ends the write with the temporary removed and is rethrown.
    static void write(const QString& path, const ByteStream::Source& source, bool overwrite);
};
