// Copies one member of a tar-family archive through the archive provider
// into a local file, as the transfer engine copies it (the provider's file
// transfer ability), and prints how many nanoseconds the copy took (the
// listing of connect not counted); compare-archive.sh sets that beside
// bsdtar -xOf. A destination that is no regular file (/dev/null) takes the
// member's stream instead, since it cannot be replaced by a rename.
//   quillmast-archive-read ARCHIVE MEMBER DESTINATION
#include "TessalCore/archive/TarArchiveProvider.h"
#include "TessalCore/core/FileTransferAbility.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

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

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ARCHIVE MEMBER DESTINATION\n", argv[0]);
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
