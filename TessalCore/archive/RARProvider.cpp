/*
 * Serves RAR archives by running command line tools and reading what they print or extract.
 * connect picks the tool once: 7z when a password is given and 7z can unpack the archive, lsar
 * otherwise. It installs that tool's listing as the entry table and records the choice in
 * m_listedBy7z. readStream follows the recorded choice, streaming from 7z or extracting with unar
 * into a temporary folder, while extractToTemporary goes through unar. Tool failures reach the
 * caller as TessalError.
 */
#include "TessalCore/archive/RARProvider.h"

#include "TessalCore/archive/ArchiveToolRun.h"
#include "TessalCore/archive/LsarListing.h"
#include "TessalCore/archive/MemberFolder.h"
#include "TessalCore/archive/MemberStream.h"
#include "TessalCore/archive/SevenZipCodecs.h"
#include "TessalCore/archive/SevenZipListing.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/RegularFileReader.h"
#include "TessalCore/process/ProcessRequest.h"

#include <unistd.h>

#include <mutex>
#include <typeinfo>

namespace {

const QString kPasswordRequired = QStringLiteral("Archive is encrypted. Password required.");

// The match is case-sensitive, so a caller that wants to catch "Password" as well lowers the text
// first, as listWith7z does.
bool mentionsPassword(const QString& text)
{
    return text.contains(QStringLiteral("password")) || text.contains(QStringLiteral("encrypted"));
}

// Goes by the first four bytes, not the suffix. A file shorter than that fails the size
// comparison, and one that cannot be opened counts as not RAR instead of throwing.
bool isRarFile(const QString& path)
{
    try {
        const FileDescriptor file = RegularFileReader::open(path);
        char magic[4];
        return ::read(file.get(), magic, sizeof magic) == sizeof magic && QByteArrayView(magic, 4) == "Rar!";
    } catch (const TessalError&) {
        return false;
    }
}

// 7z reads the password from standard input as a line, so the line feed marks its end.
QByteArray unrarPasswordLine(const QString& password)
{
    return password.toUtf8() + '\n';
}

}  // namespace

RARProvider::RARProvider(QString archivePath, std::optional<QString> password, ArchiveTools tools)
    : ListedArchiveProvider(kProviderID, titled(QStringLiteral("RAR"), archivePath), archivePath,
                            std::move(password))
    , m_tools(std::move(tools))
{
}

bool RARProvider::isUnarAvailable(const ArchiveTools& tools)
{
    return cachedTool(tools, QStringLiteral("unar")).has_value();
}

ProviderTraits RARProvider::traits() const
{
    // typeid compares the exact dynamic type, so the flag is true for a plain RARProvider and
    // false for an object of a derived class.
    ProviderTraits traits;
    // A class built on this one answers for itself.
    traits.isArchive = typeid(*this) == typeid(RARProvider);
    return traits;
}

void RARProvider::connect()
{
    requireArchiveFile();
    // Checked before the tool is chosen, so an installed 7z alone is not enough to connect.
    if (!isUnarAvailable(m_tools))
        throw TessalError::connectionFailed(
            QStringLiteral("unar not installed. Install it with: sudo apt install unar"));
    const std::optional<QString> sevenZip = sevenZipForPassword();
    install(ArchiveEntryTable(sevenZip ? listWith7z(*sevenZip, *password()) : listWithLsar()));
    // Recorded after the listing has succeeded and before setConnected, so the reading path
    // matches the table: lsar's entries carry the index that unar needs, while 7z is asked by the
    // member's key.
    m_listedBy7z = sevenZip.has_value();
    setConnected(true);
}

void RARProvider::readStream(const QString& path, const ByteStream::Sink& sink)
{
    const Member member = fileAt(path);
    const std::optional<QString> secret = password();
    // Refused before a tool is started, since the entry already says that a password is needed.
    if (member.entry.isEncrypted && !secret)
        throw TessalError::connectionFailed(QStringLiteral("File is encrypted. Password required."));
    if (!m_listedBy7z) {
        // The folder must outlive readInPieces, which reads the extracted file inside it; both end
        // with this block, also when the sink throws.
        const MemberFolder folder(QStringLiteral("rar_"));
        RegularFileReader::readInPieces(extractInto(folder, member, path), sink);
        return;
    }
    MemberStream::fromSevenZip(m_tools.find7z().value_or(QStringLiteral("7z")), absoluteArchivePath(),
                               member.key, secret.value_or(QString()), path, sink);
}

QString RARProvider::extractToTemporary(const QString& internalPath)
{
    const Member member = fileUnder(internalPath);
    MemberFolder folder(QStringLiteral("rar_"));
    const QString file = extractInto(folder, member, internalPath);
    // Reached only when extraction succeeded. From here the folder stays on disk and the caller
    // holds the path of the file in it; a throw before this leaves the folder to its destructor.
    folder.keep();
    return file;
}

std::optional<QString> RARProvider::cachedTool(const ArchiveTools& tools, const QString& name)
{
    static std::mutex mutex;
    static QHash<QString, QString> found;
    // The search folders are part of the key, so two ArchiveTools with different folders do not
    // share a result. For "unar" with /usr/bin and /opt/bin the key is those three strings joined
    // by line feeds.
    const QString key = name + QLatin1Char('\n') + tools.searchFolders.join(QLatin1Char('\n'));
    std::lock_guard lock(mutex);
    if (const auto cached = found.constFind(key); cached != found.cend())
        return *cached;
    const std::optional<QString> path = tools.find(name);
    // A miss is not stored, so a tool installed while the process runs is found at the next call.
    if (path)
        found.insert(key, *path);
    return path;
}

std::optional<QString> RARProvider::sevenZipForPassword() const
{
    const std::optional<QString> tool = m_tools.find7z();
    // An empty result sends connect to lsar. Without a password there is nothing to keep out of
    // the arguments, so 7z is not considered.
    if (!password() || !tool)
        return std::nullopt;
    // The codec check below concerns RAR data only; for another format an installed 7z is taken as
    // it is.
    if (!isRarFile(archivePath()))
        return tool;
    ProcessRequest request;
    request.program = *tool;
    request.arguments = {QStringLiteral("i")};
    request.environment = {{QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8")}};
    const ArchiveToolRun run = ArchiveToolRun::run(request);
    // A failed or cancelled query counts as no RAR support, and listing falls back to lsar.
    if (run.succeeded() && SevenZipCodecs::readsRar(run.output))
        return tool;
    return std::nullopt;
}

QHash<QString, ArchiveEntry> RARProvider::listWithLsar()
{
    const std::optional<QString> lsar = cachedTool(m_tools, QStringLiteral("lsar"));
    if (!lsar)
        throw TessalError::connectionFailed(QStringLiteral("lsar not found"));
    ProcessRequest request;
    request.program = *lsar;
    if (const std::optional<QString> secret = password())
        request.arguments = {QStringLiteral("-p"), *secret};
    request.arguments += {QStringLiteral("-j"), absoluteArchivePath()};
    const ArchiveToolRun run = ArchiveToolRun::run(request);
    if (run.cancelled)
        throw TessalError::operationCancelled();
    // Cancellation is tested first, so that a run the user stopped is not reported as a damaged
    // archive.
    if (!run.succeeded()) {
        const QString message = run.reason(QStringLiteral("Unknown error"));
        if (mentionsPassword(message)) {
            // Marked before the throw, so the provider still knows about the encryption after
            // connect has failed.
            markEncrypted();
            throw TessalError::connectionFailed(kPasswordRequired);
        }
        throw TessalError::connectionFailed(QStringLiteral("Failed to read RAR: ") + message);
    }
    const LsarListing listing = LsarListing::parse(run.output, QDateTime::currentDateTime());
    if (listing.isEncrypted.value_or(false))
        markEncrypted();
    return listing.entries;
}

QHash<QString, ArchiveEntry> RARProvider::listWith7z(const QString& tool, const QString& password)
{
    ProcessRequest request;
    request.program = tool;
    // -spd turns off wildcard matching and "--" ends the switches, so an archive path with "*" or
    // a leading "-" is taken literally.
    request.arguments = {QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("-spd"),
                         QStringLiteral("--"), absoluteArchivePath()};
    request.environment = {{QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8")}};
    request.input = unrarPasswordLine(password);
    const ArchiveToolRun run = ArchiveToolRun::run(request);
    if (run.cancelled)
        throw TessalError::operationCancelled();
    if (!run.succeeded()) {
        const QString message = run.reason(QStringLiteral("Unknown error"));
        if (mentionsPassword(message.toLower())) {
            markEncrypted();
            throw TessalError::connectionFailed(kPasswordRequired);
        }
        throw TessalError::connectionFailed(QStringLiteral("Failed to read RAR: ") + message);
    }
    QHash<QString, ArchiveEntry> entries = SevenZipListing::parse(run.output);
    // One encrypted member is enough to mark the whole archive, even though the listing itself
    // succeeded.
    for (const ArchiveEntry& entry : std::as_const(entries)) {
        if (entry.isEncrypted)
            markEncrypted();
    }
    return entries;
}

QString RARProvider::extractInto(const MemberFolder& folder, const Member& member,
                                 const QString& shownPath) const
{
    const std::optional<QString> unar = cachedTool(m_tools, QStringLiteral("unar"));
    if (!unar)
        throw TessalError::connectionFailed(QStringLiteral("unar not found"));
    // This tests whether an index is present, not its value, so index 0 is accepted.
    if (!member.entry.index)
        throw TessalError::notFound(shownPath);
    ProcessRequest request;
    request.program = *unar;
    // By index, so no name is read as a pattern; -D: no folder of unar's own
    // around the member; -nr: an archive inside stays one file.
    request.arguments = {QStringLiteral("-f"),  QStringLiteral("-q"), QStringLiteral("-D"),
                         QStringLiteral("-nr"), QStringLiteral("-o"), folder.path()};
    // unar takes a password only in its arguments (said in the README).
    if (const std::optional<QString> secret = password())
        request.arguments += {QStringLiteral("-p"), *secret};
    request.arguments += {QStringLiteral("-i"), absoluteArchivePath(), QString::number(*member.entry.index)};
    const ArchiveToolRun run = ArchiveToolRun::run(request);
    if (run.cancelled)
        throw TessalError::operationCancelled();
    // A failed run and a run that left no file for the key both end in notFound, so the caller
    // gets a path only to a file that was found in the folder.
    const std::optional<QString> file = run.succeeded() ? folder.file(member.key) : std::nullopt;
    if (!file)
        throw TessalError::notFound(shownPath);
    return *file;
}
