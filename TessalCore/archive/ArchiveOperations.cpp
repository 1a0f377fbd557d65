/*
 * Creates and unpacks archives by running command-line tools. The creation methods supply an
 * argument function to create, which lets the tool write a partial file and gives it the final
 * name only after success. Whole archives are unpacked by extract, which fills a staging folder
 * and places its contents only if the run is accepted; it returns the run, so that each caller can
 * turn a failure into the fitting error. Single gzip and bzip2 files go a separate way, from the
 * tool's standard output into one file. Failures leave as exceptions.
 */
#include "TessalCore/archive/ArchiveOperations.h"

#include "TessalCore/archive/ArchiveError.h"
#include "TessalCore/archive/ArchiveSelection.h"
#include "TessalCore/archive/ArchiveToolRun.h"
#include "TessalCore/archive/DecompressedFile.h"
#include "TessalCore/archive/ExtractionStaging.h"
#include "TessalCore/archive/InfoZip.h"
#include "TessalCore/archive/PartialArchive.h"
#include "TessalCore/archive/SevenZipCodecs.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/CopySession.h"
#include "TessalCore/local/FolderMaker.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/LocalTreeCopier.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/PlatformException.h"
#include "TessalCore/process/ProcessRequest.h"
#include "TessalCore/process/ProcessRunner.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace {

const QString kUnknownError = QStringLiteral("Unknown error");

// Creation runs its tool in another folder, and "-" alone names standard
// input to several tools: every path a tool gets is absolute.
QString absolute(const QString& path)
{
    if (path.startsWith(QLatin1Char('/')))
        return path;
    // A relative path is taken from the current folder of this process, not from the one the tool
    // will run in.
    return LocalPath::child(AppPaths::currentFolder(), path);
}

bool itemExists(const QString& path)
{
    // lstat does not follow links, so a link whose target is missing still counts as an existing
    // item.
    struct stat status;
    return ::lstat(PathCodec::encode(path).constData(), &status) == 0;
}

QString withSuffix(const QString& destination, const QString& suffix)
{
    // Case is ignored: with ".zip", "Photos.ZIP" stays as it is and "photos" becomes "photos.zip".
    // Only the whole suffix counts, so "a.tar" with ".tar.gz" becomes "a.tar.tar.gz".
    if (destination.toLower().endsWith(suffix.toLower()))
        return destination;
    return destination + suffix;
}

QString clamped(int level, int lowest)
{
    // A level outside the range is moved to its nearest end instead of being refused: 12 gives
    // "9", and 0 with a lowest of 1 gives "1".
    return QString::number(std::clamp(level, lowest, 9));
}

QString tarSuffix(TarCompression compression)
{
    switch (compression) {
    case TarCompression::none: return QStringLiteral(".tar");
    case TarCompression::gzip: return QStringLiteral(".tar.gz");
    case TarCompression::bzip2: return QStringLiteral(".tar.bz2");
    }
    return {};
}

QByteArray passwordLine(const QString& password)
{
    // The newline ends the line that 7z reads as the password.
    return password.toUtf8() + '\n';
}

QString unknownError(int)
{
    // Takes the status only to fit the FallbackReason that create expects; createZip passes one
    // that does show it.
    return kUnknownError;
}

bool shareOneFolder(const QStringList& paths)
{
    // Needs at least one path. The creation methods refuse an empty selection before they call
    // create.
    const QString folder = LocalPath::parent(paths.first());
    return std::all_of(paths.begin(), paths.end(),
                       [&](const QString& path) { return LocalPath::parent(path) == folder; });
}

// Each item copied whole into folder under its own name; two of one name
// fail on the second, naming it.
QStringList copiedSideBySide(const QStringList& paths, const QString& folder)
{
    CopySession session = CopySession::plain();
    QStringList copies;
    for (const QString& path : paths) {
        const QString copy = LocalPath::child(folder, LocalPath::lastComponent(path));
        // Looked up in the folder itself before copying: after "/a/x.txt" has been copied,
        // "/b/x.txt" finds "x.txt" there and is refused instead of overwriting it.
        if (itemExists(copy))
            throw PlatformException(PlatformError::fromErrno(EEXIST, path));
        LocalTreeCopier(session).copy(path, copy);
        copies.append(copy);
    }
    return copies;
}

bool isSpecialFile(mode_t mode)
{
    return S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISCHR(mode) || S_ISBLK(mode);
}

// A selected FIFO would hold the tool for ever and a device would never
// end; so would a selected link to one, which zip follows. What lies inside
// selected folders is left to the tools.
void refuseSpecialFiles(const QList<FileItem>& items)
{
    for (const FileItem& item : items) {
        const QByteArray path = PathCodec::encode(item.path());
        struct stat own;
        struct stat target;
        // The second test follows links, so a link to a device is caught by its target. If both
        // calls fail, as for a missing item, the item passes and the tool is left to report it.
        if ((::lstat(path.constData(), &own) == 0 && isSpecialFile(own.st_mode))
            || (::stat(path.constData(), &target) == 0 && isSpecialFile(target.st_mode)))
            throw ArchiveError::creationFailed(TessalError::notAFile(item.path()).errorDescription());
    }
}

// Under a C locale bsdtar still writes every name, yet reports each one
// outside ASCII and then exits 1 for them alone.
bool bsdtarSucceeded(const ArchiveToolRun& run)
{
    return run.succeededWithWarnings(
        {QStringLiteral("Pathname can't be converted from UTF-8 to current locale."),
         QStringLiteral("Error exit delayed from previous errors.")});
}

// unzip cannot ask for a ZipCrypto password without a terminal, and
// needs a newer version for AES ("need PK compat. v5.1"); it says so member
// by member.
bool unzipMetEncryption(const ArchiveToolRun& run)
{
    // The empty fallback keeps wording supplied by this code out of the text that is searched. The
    // tool's output is searched too, so the message is found in either place.
    const QString said = run.reason({}) + QString::fromUtf8(run.output);
    return said.contains(QLatin1String("unable to get password"))
        || said.contains(QLatin1String("need PK compat. v5.1"));
}

// 7z prompted for the password it needed and then met the end of its input.
bool sevenZipWantedPassword(const ArchiveToolRun& run)
{
    return run.output.contains("Enter password") || run.reason({}).contains(QLatin1String("Break signaled"));
}

void throwIfCancelled(const ArchiveToolRun& run)
{
    // To be called before a run's result is judged, so that a tool stopped by the user is reported
    // as a cancellation and not as a failed archive.
    if (run.cancelled)
        throw TessalError::operationCancelled();
}

}  // namespace

ArchiveOperations::ArchiveOperations(ArchiveTools tools)
    : m_tools(std::move(tools))
{
}

ArchiveOperations& ArchiveOperations::shared()
{
    // Made on the first call; C++ guarantees that this happens once even if several threads arrive
    // together.
    static ArchiveOperations operations;
    return operations;
}

bool ArchiveOperations::is7zAvailable() const
{
    return m_tools.find7z().has_value();
}

bool ArchiveOperations::isUnarAvailable() const
{
    return m_tools.findUnar().has_value();
}

void ArchiveOperations::createZip(const QList<FileItem>& items, const QString& destination,
                                  std::optional<int> level, const ArchiveProgressCallback& progress,
                                  const ArchiveCreationOptions& options) const
{
    // Checked before anything is prepared, as later steps rely on at least one item.
    if (items.isEmpty())
        throw ArchiveError::noFilesSelected();
    // create calls this back once it knows the partial file and the paths to pack. It runs before
    // createZip returns, so capturing by reference is sound.
    const auto arguments = [&](const QString& partial, const QStringList& paths) {
        // -MM: quiet zip would leave a missing item out and still succeed.
        QStringList list{QStringLiteral("-r"), QStringLiteral("-q"), QStringLiteral("-MM")};
        // Without -y zip follows symbolic links and packs what they point at.
        if (options.storesLinks)
            list.append(QStringLiteral("-y"));
        // With no level given, the option is left out and zip uses its own default; a level of 0
        // stores without compressing.
        if (level)
            list.append(QLatin1Char('-') + clamped(*level, 0));
        // The "--" ends the options, so an item whose name begins with "-" is taken as a file.
        // With level 6 the call reads: -r -q -MM -6, the partial file, --, then the items.
        return list + QStringList{partial, QStringLiteral("--")} + paths;
    };
    // The fallback takes in the exit status: 12 gives "Unknown error (exit code 12)".
    create(
        items, withSuffix(destination, QStringLiteral(".zip")), m_tools.zip, arguments, std::nullopt,
        [](int status) { return QStringLiteral("Unknown error (exit code %1)").arg(status); }, progress,
        options);
}

void ArchiveOperations::createTar(const QList<FileItem>& items, const QString& destination,
                                  TarCompression compression, std::optional<int> level,
                                  const ArchiveProgressCallback& progress) const
{
    if (items.isEmpty())
        throw ArchiveError::noFilesSelected();
    const auto arguments = [&](const QString& partial, const QStringList& paths) {
        QStringList list{QStringLiteral("-c")};
        if (compression == TarCompression::gzip)
            list.append(QStringLiteral("-z"));
        if (compression == TarCompression::bzip2)
            list.append(QStringLiteral("-j"));
        // Plain tar has no compression filter that could take a level, so a level given for it is
        // ignored.
        if (level && compression != TarCompression::none) {
            // bzip2 levels start at 1, so a requested 0 becomes "compression-level=1" there but
            // stays 0 for gzip.
            const int lowest = compression == TarCompression::bzip2 ? 1 : 0;
            list += {QStringLiteral("--options"),
                     QStringLiteral("compression-level=") + clamped(*level, lowest)};
        }
        // -f takes the next argument as the archive, so the partial path has to follow it
        // directly.
        return list + QStringList{QStringLiteral("-f"), partial} + paths;
    };
    create(items, withSuffix(destination, tarSuffix(compression)), m_tools.tar, arguments, std::nullopt,
           unknownError, progress);
}

void ArchiveOperations::createTarGz(const QList<FileItem>& items, const QString& destination,
                                    std::optional<int> level, const ArchiveProgressCallback& progress) const
{
    createTar(items, destination, TarCompression::gzip, level, progress);
}

void ArchiveOperations::createTarBz2(const QList<FileItem>& items, const QString& destination,
                                     std::optional<int> level, const ArchiveProgressCallback& progress) const
{
    createTar(items, destination, TarCompression::bzip2, level, progress);
}

void ArchiveOperations::create7z(const QList<FileItem>& items, const QString& destination,
                                 std::optional<int> level, const std::optional<QString>& password,
                                 const ArchiveProgressCallback& progress) const
{
    if (items.isEmpty())
        throw ArchiveError::noFilesSelected();
    // Looked up before create is called, so a missing 7z is reported without preparing any file.
    const std::optional<QString> tool = m_tools.find7z();
    if (!tool)
        throw ArchiveError::sevenZipNotAvailable();
    // An empty password counts as none and gives an unencrypted archive. The flag decides both the
    // -p argument and the input below, which must go together: -p without input would leave 7z
    // asking for a password that never comes. With -mhe=on the member names are encrypted as well
    // as the contents.
    const bool encrypted = password && !password->isEmpty();
    const auto arguments = [&](const QString& partial, const QStringList& paths) {
        QStringList list{QStringLiteral("a")};
        if (level)
            list.append(QStringLiteral("-mx=") + clamped(*level, 0));
        // A bare -p makes 7z read the password from standard input: in the
        // arguments every process on the system could read it.
        if (encrypted)
            list += {QStringLiteral("-p"), QStringLiteral("-mhe=on")};
        // -spd switches off wildcard matching, so a "*" in a file name is taken literally, and
        // "--" does the same service for a leading "-".
        return list + QStringList{QStringLiteral("-spd"), partial, QStringLiteral("--")} + paths;
    };
    const std::optional<QByteArray> input = encrypted ? std::optional(passwordLine(*password)) : std::nullopt;
    create(items, withSuffix(destination, QStringLiteral(".7z")), *tool, arguments, input, unknownError,
           progress);
}

void ArchiveOperations::create(const QList<FileItem>& items, const QString& finalPath, const QString& tool,
                               const ToolArguments& arguments, const std::optional<QByteArray>& input,
                               const FallbackReason& fallback, const ArchiveProgressCallback& progress,
                               const ArchiveCreationOptions& options) const
{
    // Comes before the partial file and the staging folder, so a refused selection costs no work
    // and starts no tool.
    refuseSpecialFiles(items);
    // The tool writes to this object's path, not to the final one. The exceptions below leave
    // before a commit, so a failed or cancelled run never takes the final name.
    PartialArchive partial(absolute(finalPath));
    QStringList paths;
    for (const FileItem& item : items)
        paths.append(item.path());
    // The staging folder goes with its copies whatever happens.
    std::optional<ExtractionStaging> staging;
    // Items of one folder already lie side by side, so they are packed from where they are. "/a/x"
    // and "/a/y" need no copies; "/a/x" and "/b/y" do.
    if (options.sideBySide && !shareOneFolder(paths)) {
        staging.emplace(AppPaths::tempRoot());
        paths = copiedSideBySide(paths, staging->path());
    }
    // Built only now, because staging may have replaced the paths. The arguments and the working
    // directory both come from this selection and belong together.
    const ArchiveSelection selection(paths);

    ProcessRequest request;
    request.program = tool;
    request.arguments = arguments(partial.path(), selection.toolArguments());
    request.workingDirectory = selection.baseFolder();
    request.input = input;
    const ArchiveToolRun run = ArchiveToolRun::run(request);
    if (progress)
        progress(ArchiveProgress{QStringLiteral("Complete"), int(items.size()), int(items.size()), 0, 0});
    // Has to come before the status tests, which would report a stopped tool as a failed creation.
    throwIfCancelled(run);
    // Only a positive status is stored in the error. A run that failed in another way gets the
    // same wording below, but no exit status.
    if (run.status > 0)
        throw ArchiveError::creationFailed(run.reason(fallback(run.status)), run.status);
    if (!run.succeeded())
        throw ArchiveError::creationFailed(run.reason(fallback(run.status)));
    // Reached only after success. commitAsNew serves callers that must not replace an archive
    // already at the final path.
    options.keepsExisting ? partial.commitAsNew() : partial.commit();
}

void ArchiveOperations::extractZip(const QString& archive, const QString& destination,
                                   const ArchiveProgressCallback& progress, const ArchivePlacement& placement,
                                   const std::optional<QString>& password) const
{
    // unzip decrypts no AES member and would read a password only from a
    // terminal: an encrypted archive goes through 7z, the password on its
    // standard input.
    if (password)
        return extractWith7z(archive, destination, progress, placement, password);
    ProcessRequest request;
    request.program = m_tools.unzip;
    // -n: a member named twice neither asks nor fails. -^: a control
    // character in a name is written as itself, not dropped or replaced.
    const auto arguments = [&](const QString& staging) {
        // unzip treats its archive argument as a pattern, in which characters such as "[" are
        // special, hence the pass through InfoZip::literal. The path is also made absolute, so it
        // cannot begin with "-".
        return QStringList{QStringLiteral("-n"), QStringLiteral("-^"), QStringLiteral("-d"), staging,
                           InfoZip::literal(absolute(archive))};
    };
    const ArchiveToolRun run = extract(archive, destination, request, arguments, placement, progress);
    if (run.succeeded())
        return;
    // Tested before the general failure, so the caller can ask for a password and call again; with
    // one, the archive goes through 7z.
    if (unzipMetEncryption(run))
        throw ArchiveError::passwordRequired();
    throw ArchiveError::extractionFailed(run.reason(kUnknownError));
}

void ArchiveOperations::extractTar(const QString& archive, const QString& destination,
                                   const ArchiveProgressCallback& progress,
                                   const ArchivePlacement& placement) const
{
    // In a UTF-8 locale libarchive folds NFD names onto their NFC twins;
    // under C it writes each name's bytes as the archive holds them.
    extractWithBsdtar(archive, destination, progress, placement,
                      {{QStringLiteral("LC_ALL"), QStringLiteral("C")}});
}

void ArchiveOperations::extractThroughLocale(const QString& archive, const QString& destination,
                                             const ArchiveProgressCallback& progress,
                                             const ArchivePlacement& placement) const
{
    // Sets no locale, unlike extractTar, so bsdtar converts names by the one it is given from
    // outside.
    extractWithBsdtar(archive, destination, progress, placement, {});
}

void ArchiveOperations::extractWithBsdtar(const QString& archive, const QString& destination,
                                          const ArchiveProgressCallback& progress,
                                          const ArchivePlacement& placement,
                                          const QList<QPair<QString, QString>>& environment) const
{
    ProcessRequest request;
    request.program = m_tools.tar;
    request.environment = environment;
    // As root bsdtar would hand the files to the owners the archive names.
    const auto arguments = [&](const QString& staging) {
        return QStringList{QStringLiteral("-xf"), absolute(archive), QStringLiteral("-C"), staging,
                           QStringLiteral("--no-same-owner")};
    };
    // The same test is passed in and repeated below. If the two differed, files could be placed
    // and the extraction still reported as failed, or a rejected run could pass without an error.
    const ArchiveToolRun run
        = extract(archive, destination, request, arguments, placement, progress, bsdtarSucceeded);
    if (!bsdtarSucceeded(run))
        throw ArchiveError::extractionFailed(run.reason(kUnknownError));
}

void ArchiveOperations::extract7z(const QString& archive, const QString& destination,
                                  const ArchiveProgressCallback& progress, const ArchivePlacement& placement,
                                  const std::optional<QString>& password) const
{
    extractWith7z(archive, destination, progress, placement, password);
}

void ArchiveOperations::extractWith7z(const QString& archive, const QString& destination,
                                      const ArchiveProgressCallback& progress,
                                      const ArchivePlacement& placement,
                                      const std::optional<QString>& password) const
{
    // Also reached from extractZip, so unpacking a zip with a password needs 7z and can fail for
    // want of it.
    const std::optional<QString> tool = m_tools.find7z();
    if (!tool)
        throw ArchiveError::sevenZipNotAvailable();
    ProcessRequest request;
    request.program = *tool;
    // 7z asks for a password on standard input when it meets encryption;
    // without one it meets the end of /dev/null there.
    if (password)
        request.input = passwordLine(*password);
    // -spd: the archive's own name is no wildcard pattern.
    const auto arguments = [&](const QString& staging) {
        // 7z wants the folder joined to -o without a space, as in "-o/tmp/out". The x command
        // keeps the folders of the archive, where e would drop them.
        return QStringList{QStringLiteral("x"), QStringLiteral("-o") + staging, QStringLiteral("-spd"),
                           absolute(archive)};
    };
    const ArchiveToolRun run = extract(archive, destination, request, arguments, placement, progress);
    if (run.succeeded())
        return;
    const QString reason = run.reason(kUnknownError);
    // The two cases are kept apart by whether a password was given: a rejected one is
    // incorrectPassword, and a prompt that nobody answered is passwordRequired. Other failures
    // keep the tool's own reason.
    if (password && reason.contains(QLatin1String("Wrong password")))
        throw ArchiveError::incorrectPassword();
    if (!password && sevenZipWantedPassword(run))
        throw ArchiveError::passwordRequired();
    throw ArchiveError::extractionFailed(reason);
}

void ArchiveOperations::extractRAR(const QString& archive, const QString& destination,
                                   const std::optional<QString>& password, const ArchiveProgressCallback&,
                                   const ArchivePlacement& placement) const
{
    ProcessRequest request;
    // A std::function, because each branch assigns its own lambda and the call to extract below
    // serves both tools.
    std::function<QStringList(const QString&)> arguments;
    // 7z comes first, but only if it says that it reads RAR. Otherwise unar is tried, and when
    // neither is there the error names unar as the tool to install.
    if (const std::optional<QString> sevenZip = sevenZipReadingRar()) {
        request.program = *sevenZip;
        if (password)
            request.input = passwordLine(*password);
        // No bare -p: to 7z x it is an empty password, and the one on
        // standard input would go unread.
        arguments = [&](const QString& staging) {
            return QStringList{QStringLiteral("x"), QStringLiteral("-o") + staging, QStringLiteral("-spd"),
                               absolute(archive)};
        };
    } else if (const std::optional<QString> unar = m_tools.findUnar()) {
        request.program = *unar;
        // unar reads a password only from its arguments, where other local
        // processes can see it (said in the README).
        arguments = [&](const QString& staging) {
            QStringList list{QStringLiteral("-o"), staging};
            if (password)
                list += {QStringLiteral("-p"), *password};
            return list + QStringList{absolute(archive)};
        };
    } else {
        throw ArchiveError::unarNotAvailable();
    }
    // No progress callback is passed on, so this run has no ticks.
    const ArchiveToolRun run = extract(archive, destination, request, arguments, placement);
    if (run.succeeded())
        return;
    const QString message = run.reason(kUnknownError);
    // Either tool may have written the message, so it is searched for general words in any case. A
    // match gives passwordRequired whether or not a password was passed in.
    const QString lowered = message.toLower();
    if (lowered.contains(QStringLiteral("password")) || lowered.contains(QStringLiteral("encrypted")))
        throw ArchiveError::passwordRequired();
    throw ArchiveError::extractionFailed(message);
}

ArchiveToolRun ArchiveOperations::extract(const QString& archive, const QString& destination,
                                          ProcessRequest request,
                                          const std::function<QStringList(const QString& staging)>& arguments,
                                          const ArchivePlacement& placement,
                                          const ArchiveProgressCallback& progress,
                                          const std::function<bool(const ArchiveToolRun&)>& accepted) const
{
    // Tested first, so a mistaken archive path does not leave a new destination folder behind.
    if (!itemExists(archive))
        throw ArchiveError::archiveNotFound();
    FolderMaker::make(destination, true);
    // Unpacking goes here first, so the destination never shows the files of a run that fails
    // halfway. It must outlive the run, since the tick below refers to it.
    const ExtractionStaging staging(destination);
    request.arguments = arguments(staging.path());
    if (progress) {
        // The staging folder is captured by reference, the callback and name by value. The number
        // of members is not known, so a tick reports 0 of 1 items and lets only the byte count
        // grow.
        request.onTick = [&staging, progress, name = LocalPath::lastComponent(archive)] {
            progress(ArchiveProgress{name, 0, 1, staging.stagedBytes(), 0});
        };
        // 500 ms: each look walks everything unpacked so far.
        request.tickInterval = std::chrono::milliseconds(500);
    }
    const ArchiveToolRun run = ArchiveToolRun::run(request);
    // Thrown before placement, so a cancelled extraction puts none of its files in the
    // destination.
    throwIfCancelled(run);
    // Without a test from the caller, plain success decides; without a placement, the one that
    // replaces nothing is used. A rejected run places nothing and is still returned, because only
    // the caller knows how to read its tool's messages.
    if (accepted ? accepted(run) : run.succeeded())
        (placement ? placement : ExtractionPlacement::withoutReplacing)(staging.path(), destination);
    return run;
}

void ArchiveOperations::extractGzip(const QString& archive, const QString& destination,
                                    const ArchiveProgressCallback&) const
{
    extractSingleCompressedFile(m_tools.gunzip, QStringLiteral(".gz"), archive, destination);
}

void ArchiveOperations::extractBzip2(const QString& archive, const QString& destination,
                                     const ArchiveProgressCallback&) const
{
    extractSingleCompressedFile(m_tools.bunzip2, QStringLiteral(".bz2"), archive, destination);
}

void ArchiveOperations::extractSingleCompressedFile(const QString& tool, const QString& strippedSuffix,
                                                    const QString& archive, const QString& destination) const
{
    if (!itemExists(archive))
        throw ArchiveError::archiveNotFound();
    FolderMaker::make(destination, true);
    const QString component = LocalPath::lastComponent(archive);
    // "notes.txt.GZ" gives "notes.txt". A name without the suffix gets an ending instead, so
    // "a.tgz" gives "a.tgz.out" and never the archive's own name.
    const QString name = component.toLower().endsWith(strippedSuffix.toLower())
        ? component.chopped(strippedSuffix.size())
        : component + QStringLiteral(".out");
    // Happens when the file is called just ".gz" or ".bz2".
    if (name.isEmpty())
        throw ArchiveError::extractionFailed(QStringLiteral("Cannot determine output filename"));

    DecompressedFile output(destination, name);
    ProcessRequest request;
    request.program = tool;
    // -c writes to standard output and leaves the compressed file in place; without it these tools
    // replace the file with the unpacked one.
    request.arguments = {QStringLiteral("-c"), absolute(archive)};
    // Each piece goes to the file as it arrives. With keepOutput off, the run does not also
    // collect the unpacked data in memory, where a large file might not fit.
    request.onOutput = [&output](const QByteArray& piece) { output.append(piece); };
    request.keepOutput = false;
    const ArchiveToolRun run = ArchiveToolRun::run(request);
    throwIfCancelled(run);
    if (!run.succeeded())
        throw ArchiveError::extractionFailed(run.reason(kUnknownError));
    // The file gets its place only after the tool has succeeded, so a damaged archive does not
    // leave a cut-off file under the final name.
    output.place();
}

std::optional<QString> ArchiveOperations::sevenZipReadingRar() const
{
    const std::optional<QString> tool = m_tools.find7z();
    if (!tool)
        return std::nullopt;
    ProcessRequest request;
    request.program = *tool;
    // The i command lists the formats and codecs this 7z supports; some builds come without RAR.
    // The question is put to the tool on each call, so a newly installed codec is noticed.
    request.arguments = {QStringLiteral("i")};
    request.environment = {{QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8")}};
    try {
        if (SevenZipCodecs::readsRar(ProcessRunner::run(request).standardOutput))
            return tool;
    } catch (const TessalError& error) {
        // A cancellation must go on to the caller. Swallowed here, it would look like a 7z without
        // RAR, and the extraction would carry on with unar.
        if (error.kind() == TessalError::Kind::operationCancelled)
            throw;
        // A 7z that cannot run cannot read RAR either.
    }
    return std::nullopt;
}
