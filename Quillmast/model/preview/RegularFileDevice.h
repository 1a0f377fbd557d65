#pragma once

#include <QString>

#include <sys/stat.h>

class QFile;

// A user's file opened for Qt's readers (pictures, PDFs, text) through
// RegularFileReader::open, so that a FIFO, socket or device never reaches
// them: Qt's own open would wait for a FIFO's writer.
class RegularFileDevice
{
public:
    // Opens file, read-only, on the regular file path leads to, and gives
    // its status. Blocking. Throws TessalError naming path (notAFile for a
    // folder, FIFO, socket or device).
    static void open(QFile& file, const QString& path, struct stat& status);
    static void open(QFile& file, const QString& path);
};
