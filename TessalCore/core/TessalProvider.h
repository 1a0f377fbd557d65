#pragma once

#include "TessalCore/core/AsyncStream.h"
#include "TessalCore/core/ByteStream.h"
#include "TessalCore/core/Existence.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/FileSystemEvent.h"
#include "TessalCore/core/OperationProgress.h"
#include "TessalCore/core/ProviderTraits.h"
#include "TessalCore/core/SearchOptions.h"
#include "TessalCore/core/ServerLogin.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The contract of every file system a pane can show. Operations block and
// throw TessalError; they are thread-safe and never run on the GUI thread.
// Listings, searches and watches return their stream at once.
class TessalProvider
{
public:
    virtual ~TessalProvider();

    // The provider kind, such as "local"; each class also has kProviderID.
    virtual QString providerID() const = 0;
    virtual QString displayName() const = 0;
    virtual QString rootPath() const = 0;
    virtual bool isConnected() const = 0;
    // The URL scheme served; by default the provider ID.
    virtual QString scheme() const;
    // What the application may ask of this provider instead of its class;
    // by default no flag is set.
    virtual ProviderTraits traits() const;
    // Whether a move between this provider and other stays inside one
    // storage (the same disk, or the same server and account), so a rename
    // serves. By default false.
    virtual bool sharesStorageWith(const TessalProvider& other) const;
    // The server and account logged in to; by default none.
    virtual std::optional<ServerLogin> serverLogin() const;

    virtual void connect() = 0;
    virtual void disconnect() = 0;

    virtual AsyncStream<FileItem> ls(const QString& path, bool includeHidden) = 0;
    virtual void mkdir(const QString& path, bool recursive) = 0;
    virtual void cp(const QString& source, const QString& destination, bool overwrite,
                    const ProgressCallback& progress)
        = 0;
    virtual void mv(const QString& source, const QString& destination, bool overwrite,
                    const ProgressCallback& progress)
        = 0;
    virtual void rm(const QString& path, bool recursive) = 0;
    // Removes a folder that must be empty (what a move left of its source);
    // one with entries is refused. By default rm() without recursion.
    virtual void removeEmptyDirectory(const QString& path);
    virtual QByteArray read(const QString& path) = 0;
    virtual void write(const QString& path, const QByteArray& data, bool overwrite) = 0;
    virtual FileItem stat(const QString& path) = 0;
    // By default whether stat() succeeds; any failure, a lost connection
    // included, reads as absence.
    virtual bool exists(const QString& path);
    // Whether an item is at path, telling a failed look (unknown, with its
    // error) from absence. By default from stat(): notFound is absence.
    virtual Existence existence(const QString& path);
    // The file's content handed to sink piece by piece, each at most
    // ByteStream::chunkBytes. By default one read() cut into pieces; the
    // local and SFTP providers never hold more than a piece.
    virtual void readStream(const QString& path, const ByteStream::Sink& sink);
    // A file filled from source until it gives an empty piece, with write()'s
    // rules for overwrite. By default the pieces are gathered for one
    // write(); the local and SFTP providers never hold more than a piece,
    // and a failed or interrupted write leaves no partial file at path.
    virtual void writeStream(const QString& path, const ByteStream::Source& source, bool overwrite);
    virtual AsyncStream<FileItem> search(const QString& query, const QString& in,
                                         const SearchOptions& options)
        = 0;
    // A stream that never fails; it ends when unwatched or cancelled.
    virtual AsyncStream<FileSystemEvent> watch(const QString& path) = 0;
    virtual void unwatch(const QString& path) = 0;
};
