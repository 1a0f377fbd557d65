#pragma once

#include <QByteArray>
#include <QString>

// The bytes of a local file, read up to a cap: a larger file is not read.
struct LocalBytes
{
    // Blocks: call it off the GUI thread.
    static LocalBytes read(const QString& path, qint64 maxBytes);

    QByteArray bytes;
    // The modification time of the file read, in nanoseconds.
    qint64 modifiedNs = 0;
    // Why nothing was read; empty when the bytes are the file's.
    QString problem;
    // The file could not be opened at all (problem says why).
    bool unopened = false;
    // The file is larger than the cap.
    bool tooLarge = false;
    // The path leads to a folder, FIFO, socket or device (problem names it).
    bool notAFile = false;
};
