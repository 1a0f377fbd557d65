#pragma once

#include "TessalCore/archive/ArchiveCreationOptions.h"
#include "TessalCore/archive/ArchiveProgress.h"
#include "TessalCore/archive/ArchiveTools.h"
#include "TessalCore/archive/ExtractionPlacement.h"

#include <QList>
#include <QString>

#include <optional>

class FileItem;
struct ArchiveToolRun;
struct ProcessRequest;

enum class TarCompression { none, gzip, bzip2 };

// Creates and extracts archives on the local disk, one run of one tool per
// call (zip, unzip, bsdtar, gunzip, bunzip2, 7z, unar). Every operation
// blocks until its tool has ended and is safe from any thread but the GUI
// thread. A cancel of the bound transfer token ends the tool; the operation
// then cleans up as after a failure and throws TessalError::operationCancelled.
//
// Nothing an operation is given can act as a tool option or pattern, and
// nothing is replaced unasked: a new archive takes its name only once its
// tool has succeeded, and an extraction unpacks into a private folder inside
// the destination whose items a placement step then moves into place.
class ArchiveOperations
{
public:
    explicit ArchiveOperations(ArchiveTools tools = ArchiveTools::system());

    static ArchiveOperations& shared();

    // Whether 7z and unar are found, searched afresh at every call.
    bool is7zAvailable() const;
    bool isUnarAvailable() const;

    // Packs the items (only their paths count) into the archive at
    // destination, to which the format's suffix is added unless it already
    // ends with it (in any case). The archive holds each item by its path
    // below the items' common folder. A level is clamped into the tool's
    // range; absent, the tool's default. The progress callback hears once
    // "Complete" when the tool has ended. A file at the final name is
    // replaced only once the tool has succeeded, and not at all where the
    // options keep what exists.
    // Throws ArchiveError (noFilesSelected, toolNotAvailable, creationFailed,
    // with the exit status where the tool failed, or with "Not a file: " +
    // path for an item that is or leads to a FIFO, socket or device, before
    // any tool runs) or TessalError for failures of the file system, naming
    // the path.
    void createZip(const QList<FileItem>& items, const QString& destination, std::optional<int> level,
                   const ArchiveProgressCallback& progress = {},
                   const ArchiveCreationOptions& options = {}) const;
    void createTar(const QList<FileItem>& items, const QString& destination, TarCompression compression,
                   std::optional<int> level, const ArchiveProgressCallback& progress = {}) const;
    void createTarGz(const QList<FileItem>& items, const QString& destination, std::optional<int> level,
                     const ArchiveProgressCallback& progress = {}) const;
    void createTarBz2(const QList<FileItem>& items, const QString& destination, std::optional<int> level,
                      const ArchiveProgressCallback& progress = {}) const;
    // A non-empty password also encrypts the member list; it reaches 7z on
    // standard input, never in its arguments.
    void create7z(const QList<FileItem>& items, const QString& destination, std::optional<int> level,
                  const std::optional<QString>& password, const ArchiveProgressCallback& progress = {}) const;

    // Unpacks the archive into destination, which is made with its missing
    // parents. The tool writes into a private staging folder; placement
    // (by default ExtractionPlacement::withoutReplacing) then moves the
    // items into destination. A failure leaves destination as it was.
    // Throws ArchiveError (toolNotAvailable, archiveNotFound,
    // extractionFailed, passwordRequired for RAR) or PlatformException for
    // failures of the file system. While the tool runs (not RAR, nor the
    // single-file forms) the progress callback hears now and then the
    // archive's name and the bytes unpacked so far.
    // An encrypted ZIP or 7z without a password throws passwordRequired,
    // with a wrong one incorrectPassword; the password reaches 7z on
    // standard input only (a ZIP with a password unpacks through 7z).
    void extractZip(const QString& archive, const QString& destination,
                    const ArchiveProgressCallback& progress = {}, const ArchivePlacement& placement = {},
                    const std::optional<QString>& password = std::nullopt) const;
    // Plain or compressed tar; the tool recognises the compression. Names
    // are written as the bytes the archive holds.
    void extractTar(const QString& archive, const QString& destination,
                    const ArchiveProgressCallback& progress = {},
                    const ArchivePlacement& placement = {}) const;
    // Another format bsdtar reads (RAR, the ZIP family), whose names
    // libarchive converts only through the user's locale.
    void extractThroughLocale(const QString& archive, const QString& destination,
                              const ArchiveProgressCallback& progress = {},
                              const ArchivePlacement& placement = {}) const;
    void extract7z(const QString& archive, const QString& destination,
                   const ArchiveProgressCallback& progress = {}, const ArchivePlacement& placement = {},
                   const std::optional<QString>& password = std::nullopt) const;
    // Through 7z where it reads RAR (the password on its standard input),
    // else through unar, which takes the password as an argument.
    void extractRAR(const QString& archive, const QString& destination,
                    const std::optional<QString>& password, const ArchiveProgressCallback& progress = {},
                    const ArchivePlacement& placement = {}) const;

    // Decompresses one gzip or bzip2 file into a new file in destination,
    // named after the archive without ".gz" or ".bz2" (else with ".out"
    // added), or "<base> 2.<ext>"... when that name is taken. A failure
    // leaves no output.
    void extractGzip(const QString& archive, const QString& destination,
                     const ArchiveProgressCallback& progress = {}) const;
    void extractBzip2(const QString& archive, const QString& destination,
                      const ArchiveProgressCallback& progress = {}) const;

private:
    using ToolArguments = std::function<QStringList(const QString& partialArchive, const QStringList& items)>;
    // The reason of a failed run whose tool wrote no readable error text.
    using FallbackReason = std::function<QString(int status)>;
    void create(const QList<FileItem>& items, const QString& finalPath, const QString& tool,
                const ToolArguments& arguments, const std::optional<QByteArray>& input,
                const FallbackReason& fallback, const ArchiveProgressCallback& progress,
                const ArchiveCreationOptions& options = {}) const;
    // Unpacks through the tool and places what a run accepted (by default
    // one that succeeded) brought.
    ArchiveToolRun extract(const QString& archive, const QString& destination, ProcessRequest request,
                           const std::function<QStringList(const QString& staging)>& arguments,
                           const ArchivePlacement& placement, const ArchiveProgressCallback& progress = {},
                           const std::function<bool(const ArchiveToolRun&)>& accepted = {}) const;
    void extractWith7z(const QString& archive, const QString& destination,
                       const ArchiveProgressCallback& progress, const ArchivePlacement& placement,
                       const std::optional<QString>& password) const;
    void extractWithBsdtar(const QString& archive, const QString& destination,
                           const ArchiveProgressCallback& progress, const ArchivePlacement& placement,
                           const QList<QPair<QString, QString>>& environment) const;
    void extractSingleCompressedFile(const QString& tool, const QString& strippedSuffix,
                                     const QString& archive, const QString& destination) const;
    std::optional<QString> sevenZipReadingRar() const;

    ArchiveTools m_tools;
};
