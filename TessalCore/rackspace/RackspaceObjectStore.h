#pragma once

#include "TessalCore/core/Existence.h"
#include "TessalCore/core/FileItem.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class HttpBodySink;
class HttpBodySource;
class RackspaceSession;

// The object requests of one container, by pane path: each renews the token
// when it has expired, then sends one request at a time. Paths with a "."
// or ".." piece are refused with invalidPath before anything is sent.
class RackspaceObjectStore
{
public:
    RackspaceObjectStore(std::shared_ptr<RackspaceSession> session, const Clock& clock);

    RackspaceSession& session() const { return *m_session; }

    // Every item below prefix (an object-name prefix, sent as it is), over
    // all pages; stop() is asked between pages and ends the listing early.
    // A zero-byte object that is no folder marker takes its size from HEAD:
    // a large object's manifest lists its own zero bytes, not its segments'.
    // Throws connectionFailed("Failed to list objects") for a status but
    // 200 or 204, and RackspaceListing's errors for the pages.
    QList<FileItem> listObjects(const QString& prefix, const std::function<bool()>& stop = {}) const;
    // HEAD: the item, or notFound(path) for any status but 200.
    FileItem headObject(const QString& path) const;
    // HEAD: 200 yes, 404 no, anything else (a failed request too) unknown.
    Existence existence(const QString& path) const;
    // GET into sink; notFound(path) for any status but 200, whose body the
    // sink never sees. Follows redirects (the token stays behind).
    void getObject(const QString& path, HttpBodySink& sink) const;
    // PUT of the body, "application/octet-stream"; connectionFailed("Failed
    // to upload object") for any status but 200 or 201.
    void putObject(const QString& path, const QByteArray& data) const;
    void putObject(const QString& path, std::shared_ptr<HttpBodySource> body) const;
    // Server-side copy; manifestOnly copies a manifest as itself.
    // connectionFailed("Failed to copy object") for any status but 201.
    void copyObject(const QString& source, const QString& destination, bool manifestOnly) const;
    // DELETE of exactly that object; connectionFailed("Failed to delete
    // object") for any status but 204, 404 included.
    void deleteObject(const QString& path) const;
    // The decoded "X-Object-Manifest" of the object, or nothing.
    std::optional<QString> manifestValue(const QString& path) const;
    // Deletes the segments a manifest reference names, when this program
    // could have written it (see RackspaceObjectNames::trustedSegmentPrefix)
    // and only names of that form. Fails only while listing them.
    void deleteSegments(const QString& reference) const;

private:
    // The body in memory, or from source when there is one.
    void putObject(const QString& path, const QByteArray& data, std::shared_ptr<HttpBodySource> source) const;
    void takeSizeOfLargeObject(FileItem& item) const;

    std::shared_ptr<RackspaceSession> m_session;
    const Clock& m_clock;
};
