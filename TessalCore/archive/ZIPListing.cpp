/*
 * Opens a ZIP file and lets ZipCentralDirectory pull the byte ranges it asks for through a
 * callback over one file descriptor. The other two queries build on members(): parseArchive() keys
 * its result by path, and checkEncryption() scans it for a marked entry. Failures to open, read or
 * parse all leave members() as connectionFailed with the same prefix.
 */
#include "TessalCore/archive/ZIPListing.h"

#include "TessalCore/archive/ZipCentralDirectory.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/RegularFileReader.h"
#include "TessalCore/platform/PlatformError.h"

#include <QLoggingCategory>

#include <algorithm>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcZipProvider, "qm.archive.zip", QtInfoMsg)

// Plain text: a path or message in the line is never read as a format.
void log(const QString& line)
{
    qCInfo(lcZipProvider).noquote() << QStringLiteral("[ZIPProvider] ") + line;
}

TessalError failure(const QString& reason)
{
    return TessalError::connectionFailed(QStringLiteral("Failed to read ZIP: ") + reason);
}

// Loops because pread may deliver less than asked. A result shorter than length means the file
// ended: 100 bytes asked at offset 50 of a 120-byte file give 70.
QByteArray readAt(int fd, qint64 offset, qint64 length, const QString& path)
{
    QByteArray bytes(qsizetype(std::max<qint64>(0, length)), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::pread(fd, bytes.data() + done, size_t(bytes.size() - done), offset + done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw failure(PlatformError::fromErrno(errno, path).message);
        if (count == 0)
            break;
        done += count;
    }
    bytes.truncate(done);
    return bytes;
}

}  // namespace

ZIPListing::ZIPListing(ArchiveTools) { }

QHash<QString, ZIPEntry> ZIPListing::parseArchive(const QString& archivePath) const
{
    QHash<QString, ZIPEntry> entries;
    // A member with an empty path is skipped, so the hash can be smaller than members() even when
    // no name repeats.
    for (ZIPEntry& entry : members(archivePath)) {
        if (!entry.path.isEmpty())
            entries.insert(entry.path, std::move(entry));
    }
    return entries;
}

std::vector<ZIPEntry> ZIPListing::members(const QString& archivePath) const
{
    log(QStringLiteral("parseArchive starting for: ") + archivePath);
    struct stat status;
    FileDescriptor file;
    try {
        file = RegularFileReader::open(archivePath, status);
    } catch (const TessalError& error) {
        throw failure(error.errorDescription());
    }
    try {
        std::vector<ZIPEntry> found
            = ZipCentralDirectory::read(status.st_size, [&](qint64 offset, qint64 length) {
                  return readAt(file.get(), offset, length, archivePath);
              });
        log(QStringLiteral("central directory read: %1 members").arg(found.size()));
        // A read error thrown inside the callback is already a connectionFailed and passes the
        // handler below untouched; only Damaged is reworded there.
        return found;
    } catch (const ZipCentralDirectory::Damaged& damage) {
        throw failure(QString::fromUtf8(damage.what()));
    }
}

bool ZIPListing::checkEncryption(const QString& archivePath) const
{
    try {
        const std::vector<ZIPEntry> found = members(archivePath);
        return std::any_of(found.cbegin(), found.cend(),
                           [](const ZIPEntry& entry) { return entry.isEncrypted; });
    } catch (const TessalError&) {
        return false;
    }
}
