#include "TessalCore/archive/ZIPProvider.h"

#include "TessalCore/archive/InfoZip.h"
#include "TessalCore/archive/MemberFolder.h"
#include "TessalCore/archive/MemberStream.h"
#include "TessalCore/archive/ZIPListing.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/process/ProcessRequest.h"

#include <typeinfo>

namespace {

// unzip's status for a wrong password.
constexpr int kBadPassword = 82;

QHash<QString, ArchiveEntry> entriesOf(const QHash<QString, ZIPEntry>& listed)
{
    QHash<QString, ArchiveEntry> entries;
    for (const ZIPEntry& member : listed) {
        ArchiveEntry entry;
        entry.isDirectory = member.isDirectory;
        entry.size = member.uncompressedSize;
        entry.modificationDate = member.modificationDate;
        entry.permissions = member.permissions;
        entries.insert(member.path, entry);
    }
    return entries;
}

}  // namespace

ZIPProvider::ZIPProvider(QString archivePath, std::optional<QString> password, ArchiveTools tools)
    : ListedArchiveProvider(kProviderID, titled(QStringLiteral("ZIP"), archivePath), archivePath,
                            std::move(password))
    , m_tools(std::move(tools))
{
}

ProviderTraits ZIPProvider::traits() const
{
    ProviderTraits traits;
    // A class built on this one answers for itself.
    traits.isArchive = typeid(*this) == typeid(ZIPProvider);
    traits.extractsToOtherPane = traits.isArchive;
    return traits;
}

void ZIPProvider::connect()
{
    requireArchiveFile();
    const ZIPListing listing(m_tools);
    install(ArchiveEntryTable(entriesOf(listing.parseArchive(absoluteArchivePath()))));
    if (listing.checkEncryption(absoluteArchivePath()))
        markEncrypted();
    if (isEncrypted() && !password())
        throw TessalError::connectionFailed(QStringLiteral("Archive is encrypted. Password required."));
    setConnected(true);
}

void ZIPProvider::readStream(const QString& path, const ByteStream::Sink& sink)
{
    const Member member = fileAt(path);
    const std::optional<QString> secret = password();
    if (isEncrypted() && !secret)
        throw TessalError::connectionFailed(QStringLiteral("File is encrypted. Password required."));
    if (isEncrypted()) {
        if (const std::optional<QString> sevenZip = m_tools.find7z())
            return MemberStream::fromSevenZip(*sevenZip, absoluteArchivePath(), member.key, *secret, path,
                                              sink);
    }
    ProcessRequest request;
    request.program = m_tools.unzip;
    request.arguments = {QStringLiteral("-p")};
    // Only where no 7z can take it on standard input (said in the README).
    if (isEncrypted())
        request.arguments += {QStringLiteral("-P"), *secret};
    request.arguments += {InfoZip::literal(absoluteArchivePath()), InfoZip::literal(member.key)};
    const ArchiveToolRun run = MemberStream::fromTool(request, sink);
    if (run.status == kBadPassword)
        throw TessalError::connectionFailed(QStringLiteral("Incorrect password"));
    if (!run.succeeded())
        throw TessalError::notFound(path);
}

QString ZIPProvider::extractToTemporary(const QString& internalPath)
{
    const Member member = fileUnder(internalPath);
    MemberFolder folder(QString{});
    ProcessRequest request;
    request.program = m_tools.unzip;
    request.arguments = {QStringLiteral("-o"), QStringLiteral("-d"), folder.path(),
                         InfoZip::literal(absoluteArchivePath()), InfoZip::literal(member.key)};
    if (!ArchiveToolRun::run(request).succeeded())
        throw TessalError::notFound(internalPath);
    const std::optional<QString> file = folder.file(member.key);
    if (!file)
        throw TessalError::notFound(internalPath);
    folder.keep();
    return *file;
}
