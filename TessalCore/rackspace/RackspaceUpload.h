#pragma once

#include <QString>

#include <functional>
#include <memory>

class Clock;
class RackspaceObjectStore;
class TransferCancellationToken;

// One local file to one object: in a single request up to the segment size,
// else as numbered segments in "<container>_segments" under a manifest
// object at the target. Segments are read from the file as they are sent,
// never held whole. A failed or cancelled segmented upload removes the
// segments it stored; a replaced segmented object loses its old segments
// once the new one is complete.
class RackspaceUpload
{
public:
    using Fraction = std::function<void(double)>;

    RackspaceUpload(const RackspaceObjectStore& store, const Clock& clock, qint64 segmentSize);

    // Returns once the complete object stands at path. Throws
    // alreadyExists(path) without overwrite when the target is there,
    // operationCancelled once token is cancelled (checked before each
    // segment; a request in flight ends at once), and the errors of the
    // requests and of reading the file.
    void run(const QString& localPath, const QString& path, bool overwrite, const Fraction& progress,
             const std::shared_ptr<TransferCancellationToken>& token) const;

private:
    void sendWhole(const QString& localPath, const QString& path) const;
    // The segments and the manifest; the new reference.
    QString sendSegments(const QString& localPath, const QString& path, qint64 size, const Fraction& progress,
                         const std::shared_ptr<TransferCancellationToken>& token) const;

    const RackspaceObjectStore& m_store;
    const Clock& m_clock;
    const qint64 m_segmentSize;
};
