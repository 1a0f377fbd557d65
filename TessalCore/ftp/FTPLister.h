#pragma once

#include "TessalCore/core/FileItem.h"
#include "TessalCore/ftp/CurlResult.h"

#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>

class FTPCurlRunner;
class TessalError;

// Lists FTP folders: MLSD first, LIST once a server has shown it lacks
// MLSD, with LIST times corrected by the server's clock offset, measured
// once against MDTM. Both findings last as long as this object. Blocking and
// thread-safe; the lock is never held across a curl run.
class FTPLister
{
public:
    explicit FTPLister(std::shared_ptr<const FTPCurlRunner> runner);

    struct Listing
    {
        CurlResult result;
        bool isMLSD = false;
    };
    // MLSD, or LIST when MLSD is known or found to be missing. A failure
    // that LIST would share (lost connection, refused login) is returned as is.
    Listing listDirectory(const QString& path);

    // The folder's entries, hidden ones only with includeHidden. Throws
    // TessalError: connectionFailed, permissionDenied, authenticationRequired
    // or notFound(path), by curl's exit status; a folder that curl could not
    // enter is notFound when its parent does not list it.
    QList<FileItem> entries(const QString& path, bool includeHidden);
    // The entry from the parent's listing, hidden ones too; a LIST file gets
    // its MDTM time. Throws TessalError::notFound(path); "/" is never found.
    FileItem stat(const QString& path);
    // The same entry, and whether the listing gave its real mode (an MLSD
    // listing without "unix.mode" gives only a default); nothing when the
    // parent does not list it. Throws notFound(path) when the parent cannot
    // be listed.
    struct Entry
    {
        FileItem item;
        bool modeListed = false;
    };
    std::optional<Entry> find(const QString& path);

    bool mlsdUnsupported() const;
    std::optional<double> listClockOffset() const;

private:
    // hasTime: whether each item's line showed a time of day.
    double measureListClockOffset(const QList<FileItem>& items, const QList<bool>& hasTime);
    TessalError listingError(const CurlResult& result, const QString& path);
    bool isListed(const QString& path);

    const std::shared_ptr<const FTPCurlRunner> m_runner;
    mutable std::mutex m_mutex;
    bool m_mlsdUnsupported = false;
    std::optional<double> m_listClockOffset;
};
