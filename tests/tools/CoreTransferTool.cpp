// Runs one transfer of the library and stops itself (SIGSTOP) when its
// progress first reaches the given fraction, so that a test can kill it
// there and look at what the interruption leaves.
//   quillmast-core-transfer copy|move SOURCE DESTINATION FRACTION
//       a local copy or move with progress (LocalProvider)
//   quillmast-core-transfer webdav URL SOURCE PATH FRACTION
//       an upload over plain HTTP, user "tuser", password "S3cret pass",
//       replacing what is at PATH
//   quillmast-core-transfer ftp HOST PORT SOURCE PATH FRACTION
//       an upload over plain FTP at 8 MiB/s, user "qmftp", password
//       "S3cret pass", replacing what is at PATH
// No password is ever an argument: tests look for it in command lines.
// Exits 0 once the transfer is done, 1 with the error on standard error.
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/ftp/FTPProvider.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/transfer/TransferScope.h"
#include "TessalCore/transfer/TransferThrottle.h"
#include "TessalCore/webdav/WebDAVProvider.h"

#include <QCoreApplication>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

std::atomic<bool> stopped = false;

void stopAt(double fraction, double stopFraction)
{
    if (fraction >= stopFraction && !stopped.exchange(true))
        std::raise(SIGSTOP);
}

void local(const char* mode, const QString& source, const QString& destination, double stopFraction)
{
    LocalProvider provider(QStringLiteral("/"));
    const ProgressCallback progress = [&](const OperationProgress& report) {
        if (report.bytesTotal > 0)
            stopAt(double(report.bytesCompleted) / double(report.bytesTotal), stopFraction);
    };
    if (std::strcmp(mode, "move") == 0)
        provider.mv(source, destination, false, progress);
    else
        provider.cp(source, destination, false, progress);
}

void webdav(const QString& url, const QString& source, const QString& path, double stopFraction)
{
    WebDAVProvider provider(
        WebDAVConnectionConfig{url, QStringLiteral("tuser"), QStringLiteral("S3cret pass"), false});
    provider.connect();
    FileTransferRequest request;
    request.overwrite = true;
    request.progress = [&](double fraction) { stopAt(fraction, stopFraction); };
    provider.uploadFromLocal(source, path, request);
}

void ftp(char** argv)
{
    FTPProvider provider(FTPConnectionConfig{QString::fromUtf8(argv[2]), QByteArray(argv[3]).toLongLong(),
                                             QStringLiteral("qmftp"), QStringLiteral("S3cret pass"), false},
                         QStringLiteral("/"), FTPCurlTools{QStringLiteral("/usr/bin/curl"), {}});
    provider.connect();
    const TransferScope scope(nullptr, std::make_shared<TransferThrottle>(8 << 20));
    const double stopFraction = std::atof(argv[6]);
    provider.upload(PathCodec::decode(argv[4]), QString::fromUtf8(argv[5]),
                    [&](double fraction) { stopAt(fraction, stopFraction); });
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const bool isLocal
        = argc == 5 && (std::strcmp(argv[1], "copy") == 0 || std::strcmp(argv[1], "move") == 0);
    const bool isWebDAV = argc == 6 && std::strcmp(argv[1], "webdav") == 0;
    const bool isFTP = argc == 7 && std::strcmp(argv[1], "ftp") == 0;
    if (!isLocal && !isWebDAV && !isFTP) {
        std::fprintf(stderr,
                     "usage: %s copy|move SOURCE DESTINATION FRACTION\n"
                     "       %s webdav URL SOURCE PATH FRACTION\n"
                     "       %s ftp HOST PORT SOURCE PATH FRACTION\n",
                     argv[0], argv[0], argv[0]);
        return 2;
    }
    try {
        if (isLocal)
            local(argv[1], PathCodec::decode(argv[2]), PathCodec::decode(argv[3]), std::atof(argv[4]));
        else if (isFTP)
            ftp(argv);
        else
            webdav(QString::fromUtf8(argv[2]), PathCodec::decode(argv[3]), QString::fromUtf8(argv[4]),
                   std::atof(argv[5]));
    } catch (const TessalError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
