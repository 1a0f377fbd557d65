#pragma once

#include "TessalCore/local/FileDescriptor.h"

#include <QByteArray>
#include <QString>

// The one file that decompressing a single gzip or bzip2 file makes. The
// bytes go into a hidden sibling, created exclusively and never through a
// link, which takes a free name only once complete: the wanted name, else
// "<base> 2.<ext>", "<base> 3.<ext>"... by a rename that never replaces, so
// a name taken meanwhile moves the file on to the next one. Dropped before
// place(), the sibling is removed.
class DecompressedFile
{
public:
    // Throws ArchiveError::extractionFailed("Failed to create output file").
    DecompressedFile(const QString& folder, const QString& name);
    ~DecompressedFile();
    DecompressedFile(const DecompressedFile&) = delete;
    DecompressedFile& operator=(const DecompressedFile&) = delete;

    // Writes piece; after a failed write nothing more is written.
    void append(const QByteArray& piece);
    // Flushes and renames into place; returns the path taken. Throws
    // TessalError naming the wanted path when a write or the rename failed.
    QString place();

    // "notes.txt" gives "notes 2.txt" for 2; "data" gives "data 2".
    static QString numberedName(const QString& name, int number);

private:
    QString m_folder;
    QString m_name;
    QString m_sibling;
    FileDescriptor m_file;
    int m_writeError = 0;
    bool m_placed = false;
};
