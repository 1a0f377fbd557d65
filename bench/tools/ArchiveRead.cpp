// Copies one member of a tar-family archive through the archive provider
// into a local file, as the transfer engine copies it (the provider's file
// transfer ability), and prints how many nanoseconds the copy took (the
// listing of connect not counted); compare-archive.sh sets that beside
// bsdtar -xOf. A destination that is no regular file (/dev/null) takes the
// member's stream instead, since it cannot be replaced by a rename.
// With --members it connects to a ZIP archive and copies every file at its
// root into a folder the same way, one member after another, and prints the
// nanoseconds of the whole (connect counted), for the many-small-members
// figure beside one unzip run.
//   quillmast-archive-read ARCHIVE MEMBER DESTINATION
//   quillmast-archive-read --members ARCHIVE FOLDER
#include "TessalCore/archive/TarArchiveProvider.h"
#include "TessalCore/archive/ZIPProvider.h"
#include "TessalCore/core/AsyncStream.h"
#include "TessalCore/core/FileTransferAbility.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/StagedFileWriter.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace {

bool isRegularOrMissing(const char* path)
{
    struct stat info;
    return ::stat(path, &info) != 0 || S_ISREG(info.st_mode);
}

void streamInto(TessalProvider& provider, const QString& member, const QString& destination)
{
    QFile output(destination);
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw TessalError::permissionDenied(destination);
    provider.readStream(member, [&](const QByteArray& piece) {
        if (output.write(piece) != piece.size())
            throw TessalError::connectionFailed(QStringLiteral("write failed"));
    });
}

// As the transfer engine copies from a provider without a transfer ability:
// its stream into a staged file renamed into place.
void copyEveryMember(const QString& archive, const QString& folder)
{
    ZIPProvider provider(archive);
    provider.connect();
    AsyncStream<FileItem> listing = provider.ls(QStringLiteral("/"), true);
    while (std::optional<FileItem> item = listing.next()) {
        if (item->isDirectory())
            continue;
        StagedFileWriter file(folder + QLatin1Char('/') + item->name());
        provider.readStream(item->path(), [&file](const QByteArray& piece) { file.append(piece); });
        file.commit(false);
    }
}

int copyMembers(const QString& archive, const QString& folder)
{
    QElapsedTimer timer;
    timer.start();
    try {
        copyEveryMember(archive, folder);
    } catch (const TessalError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(timer.nsecsElapsed()));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--members") == 0)
        return copyMembers(PathCodec::decode(argv[2]), PathCodec::decode(argv[3]));
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ARCHIVE MEMBER DESTINATION | --members ARCHIVE FOLDER\n", argv[0]);
        return 2;
    }
    const QString member = PathCodec::decode(argv[2]);
    const QString destination = PathCodec::decode(argv[3]);
    TarArchiveProvider provider(PathCodec::decode(argv[1]));
    QElapsedTimer timer;
    try {
        provider.connect();
        timer.start();
        FileTransferAbility* transfers = transferAbility(provider);
        if (transfers && isRegularOrMissing(argv[3]))
            transfers->downloadToLocal(member, destination, FileTransferRequest());
        else
            streamInto(provider, member, destination);
    } catch (const TessalError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(timer.nsecsElapsed()));
    return 0;
}
