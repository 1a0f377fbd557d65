#pragma once

#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/platform/PlatformError.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A file that arrives piece by piece (a download, a streamed read) and is
// built under a hidden "replace" sibling of its destination, put in place by
// one rename only once complete. Until then the destination name holds what
// it held before; a writer dropped before commit() removes its sibling, and
// the sibling of a killed process is tidied by the next copy into the folder
// (ReplaceLeftovers).
class StagedFileWriter
{
public:
    // Throws TessalError naming destination when the sibling cannot be made.
    explicit StagedFileWriter(const QString& destination);
    ~StagedFileWriter();
    StagedFileWriter(const StagedFileWriter&) = delete;
    StagedFileWriter& operator=(const StagedFileWriter&) = delete;

    void append(const QByteArray& piece);
    qint64 bytesWritten() const { return m_written; }
    // The sibling, for a child process that opens the file by its name.
    const QString& path() const { return m_sibling; }
    // The open sibling, for a child process that writes the content into it
    // itself; bytesWritten() does not count what it wrote.
    int descriptor() const { return m_file.get(); }
    // Renames into place. Without overwrite an item at the destination,
    // also one that appeared meanwhile, is kept and the commit fails with
    // alreadyExists; with it, the file is flushed to the disk before it
    // replaces that item. A file under a new name is not flushed: a move
    // flushes it before removing its source (flushToDisk).
    void commit(bool overwrite);

private:
    std::optional<PlatformError> replaceDestination();

    QString m_destination;
    QString m_sibling;
    FileDescriptor m_file;
    qint64 m_written = 0;
    bool m_committed = false;
};
