#pragma once

#include "TessalCore/local/FileDescriptor.h"

#include <QString>

#include <memory>

class StagedFileWriter;

// The partial file of one resumable transfer (PartialFiles), held by that
// transfer with an exclusive flock from the first look to the final rename,
// so two transfers to one destination never share it. A partial file that
// no transfer holds follows the convention: kept when it belongs to the same
// source (cut by the back-off), removed otherwise. One that another transfer
// (of this process or another) holds is never removed, cut or renamed: this
// transfer's bytes then go to a hidden sibling of the destination
// (StagedFileWriter) from byte 0, and nothing of it is left to resume.
class PartialFile
{
public:
    // Takes destination + ".qmpart" for the source that stamp names; a
    // trusted file is at most maxSize bytes, and its last backOff bytes are
    // fetched again. Throws TessalError naming the partial path when the
    // file cannot be made (permissionDenied for rights, a read-only volume
    // or a missing folder) or cut (unknown).
    PartialFile(const QString& destination, const QString& stamp, qint64 maxSize, qint64 backOff);
    ~PartialFile();
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    // Where the bytes go: the partial file, or the sibling.
    const QString& path() const { return m_path; }
    // Where to append: the trusted length less the back-off, else 0.
    qint64 offset() const { return m_offset; }
    // Whether a partial file of the same source was found.
    bool isTrusted() const { return m_trusted; }
    // Whether the bytes go to the partial file, which outlives a failure.
    bool isResumable() const { return !m_staged; }

    // Makes the complete file the destination, the partial file without its
    // identity. Without overwrite an item there, also one that appeared
    // meanwhile, is kept and this throws alreadyExists(destination) (a
    // partial file then stays for the next attempt to discard); with it, one
    // rename replaces it. Throws unknown when the rename fails.
    void finish(bool overwrite);

private:
    enum class Take { held, busy, again };
    Take take(const QString& stamp, qint64 maxSize, qint64 backOff);

    QString m_destination;
    QString m_path;
    FileDescriptor m_held;
    std::unique_ptr<StagedFileWriter> m_staged;
    qint64 m_offset = 0;
    bool m_trusted = false;
};
