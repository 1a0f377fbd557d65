#pragma once

#include "TessalCore/local/FileDescriptor.h"

#include <QByteArray>
#include <QString>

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
    // Flushes and renames into place. Without overwrite an item at the
    // destination, also one that appeared meanwhile, is kept and the
    // commit fails with alreadyExists.
    void commit(bool overwrite);

private:
    QString m_destination;
    QString m_sibling;
    FileDescriptor m_file;
    qint64 m_written = 0;
    bool m_committed = false;
};
