// Streams one member of a tar-family archive through the archive provider
// into a local file and prints how many nanoseconds the read took (the
// listing of connect not counted); compare-archive.sh sets that beside
// bsdtar -xOf.
//   quillmast-archive-read ARCHIVE MEMBER DESTINATION
#include "TessalCore/archive/TarArchiveProvider.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ARCHIVE MEMBER DESTINATION\n", argv[0]);
        return 2;
    }
    QFile output(PathCodec::decode(argv[3]));
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "%s: cannot write\n", argv[3]);
        return 1;
    }
    TarArchiveProvider provider(PathCodec::decode(argv[1]));
    QElapsedTimer timer;
    try {
        provider.connect();
        timer.start();
        provider.readStream(PathCodec::decode(argv[2]), [&](const QByteArray& piece) {
            if (output.write(piece) != piece.size())
                throw TessalError::connectionFailed(QStringLiteral("write failed"));
        });
        output.close();
    } catch (const TessalError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(timer.nsecsElapsed()));
    return 0;
}
