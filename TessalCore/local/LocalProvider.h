#pragma once

#include "TessalCore/core/CapableProvider.h"
#include "TessalCore/core/OrderedListingProvider.h"
#include "TessalCore/core/ProviderBase.h"
#include "TessalCore/local/LocalWatch.h"

#include <atomic>
#include <optional>

class DiagnosticLog;
struct PlatformError;
class TessalError;

// The provider of the local disk. Paths are absolute and used as given;
// rootPath is reported, never used to resolve or confine a path. Every
// operation works alike whether connected or not.
class LocalProvider : public ProviderBase, public CapableProvider, public OrderedListingProvider
{
public:
    static inline const QString kProviderID = QStringLiteral("local");
    static inline const QString kScheme = QStringLiteral("file");

    // Listings of the user's Trash write their diagnostic lines to log,
    // which outlives every listing started here.
    explicit LocalProvider(const QString& rootPath, DiagnosticLog& log = defaultLog());

    QString scheme() const override { return kScheme; }
    // Local paths always; the local disk itself, with permissions to set,
    // only for this class.
    ProviderTraits traits() const override;
    // Both this very class: one disk.
    bool sharesStorageWith(const TessalProvider& other) const override;
    ProviderCapabilities capabilities() const override { return ProviderCapabilities::full(); }

    void connect() override;
    void disconnect() override;

    // Full records of the folder's entries (tags, last opened, MIME type),
    // unsorted. Hidden means a leading dot.
    AsyncStream<FileItem> ls(const QString& path, bool includeHidden) override;
    // The same records in the order given.
    AsyncStream<FileItem> lsInOrder(const QString& path, bool includeHidden, EntryOrder order) override;
    // Light records from the link status alone: no attributes, no MIME type.
    AsyncStream<FileItem> lsFast(const QString& path, bool includeHidden);
    // The whole tree below path, flat, each record's relativePath naming its
    // folder below path. maxDepth 1 lists path's own entries; 0 or less
    // means no limit. includeFolders false leaves folders out but walks them.
    static AsyncStream<FileItem> lsRecursive(const QString& path, bool includeHidden, bool includeFolders,
                                             int maxDepth);
    // The verdict on a failed folder read, naming the listed path.
    static TessalError listingError(const PlatformError& error, const QString& path);

    // alreadyExists when the folder exists (recursive accepts an existing
    // folder); unknown for any other failure.
    void mkdir(const QString& path, bool recursive) override;
    void cp(const QString& source, const QString& destination, bool overwrite,
            const ProgressCallback& progress) override;
    // A file, link or folder tree with progress under the bound transfer
    // token and throttle; a replaced destination is swapped in only once the
    // copy is complete. sizeHint, when given, is the progress total.
    void cp(const QString& source, const QString& destination, bool overwrite,
            const ProgressCallback& progress, std::optional<qint64> sizeHint);
    void mv(const QString& source, const QString& destination, bool overwrite,
            const ProgressCallback& progress) override;
    // A rename where it can; between volumes a copy, then the source removed.
    void mv(const QString& source, const QString& destination, bool overwrite,
            const ProgressCallback& progress, std::optional<qint64> sizeHint);
    // A file copy that resumes from destination + ".qmpart" when that
    // partial file belongs to the same source.
    void copyFileResumable(const QString& source, const QString& destination,
                           const ProgressCallback& progress);
    // The hidden temporary sibling ".qm-<tag>-<8 hex>-<name>" of an item.
    static QString siblingPath(const QString& path, const QString& tag);
    // Whether two paths name one file-system object.
    static bool isSameFile(const QString& first, const QString& second);
    // Without recursive, removes a file, a link or an empty folder; a folder
    // with entries, or a link to one, throws notAFile. Links are removed,
    // never followed.
    void rm(const QString& path, bool recursive) override;
    // The whole content of a regular file.
    QByteArray read(const QString& path) override;
    // A regular file in pieces, under the bound transfer token.
    void readStream(const QString& path, const ByteStream::Sink& sink) override;
    // Creates the missing parent folders, then replaces the content safely
    // (SafeFileWriter).
    void write(const QString& path, const QByteArray& data, bool overwrite) override;
    // As write(), piece by piece under the bound transfer token.
    void writeStream(const QString& path, const ByteStream::Source& source, bool overwrite) override;
    FileItem stat(const QString& path) override;
    // Whether path names an item, links followed: a dangling link is absent.
    bool exists(const QString& path) override;
    // Links are items here: a dangling link is there (yes), not absent.
    Existence existence(const QString& path) override;
    AsyncStream<FileItem> search(const QString& query, const QString& in,
                                 const SearchOptions& options) override;
    AsyncStream<FileSystemEvent> watch(const QString& path) override;
    void unwatch(const QString& path) override;

private:
    static DiagnosticLog& defaultLog();
    // Refuses an existing item without overwrite; creates missing parents.
    static void prepareWrite(const QString& path, bool overwrite);

    DiagnosticLog& m_log;
    LocalWatch m_watch;
};
