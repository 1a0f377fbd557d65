// Copies one archive member into a local file, piece by piece through the
// provider's readStream (zip, tar) or through its file transfer ability as
// the transfer engine copies tar members (tar-transfer), under an
// address-space limit well below the member's size: a provider that held
// the member whole could not finish. Exits 0 when the copy is complete.
//   quillmast-archive-stream zip|tar|tar-transfer ARCHIVE MEMBER DESTINATION LIMIT_BYTES
#include "TessalCore/archive/TarArchiveProvider.h"
#include "TessalCore/archive/ZIPProvider.h"
#include "TessalCore/core/FileTransferAbility.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QM_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_ADDRESS_SANITIZER 1
#endif
#endif

int main(int argc, char** argv)
{
    if (argc != 6)
        return 2;
#ifndef QM_ADDRESS_SANITIZER
    // AddressSanitizer reserves its shadow memory as address space, so the
    // bound holds only in a normal build; under the sanitizer the copy is
    // still checked whole and in order.
    const rlimit limit{std::strtoull(argv[5], nullptr, 10), std::strtoull(argv[5], nullptr, 10)};
    if (::setrlimit(RLIMIT_AS, &limit) != 0)
        return 3;
#endif
    const QString archive = PathCodec::decode(argv[2]);
    std::unique_ptr<ArchiveProvider> provider;
    if (std::strcmp(argv[1], "zip") == 0)
        provider = std::make_unique<ZIPProvider>(archive);
    else
        provider = std::make_unique<TarArchiveProvider>(archive);
    if (std::strcmp(argv[1], "tar-transfer") == 0) {
        FileTransferAbility* transfers = transferAbility(*provider);
        if (!transfers)
            return 6;
        try {
            provider->connect();
            FileTransferRequest request;
            request.overwrite = false;
            transfers->downloadToLocal(PathCodec::decode(argv[3]), PathCodec::decode(argv[4]), request);
        } catch (const TessalError& error) {
            std::fprintf(stderr, "%s\n", error.what());
            return 1;
        }
        return 0;
    }
    const int output = ::open(argv[4], O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (output < 0)
        return 4;
    try {
        provider->connect();
        provider->readStream(PathCodec::decode(argv[3]), [&](const QByteArray& piece) {
            for (qsizetype written = 0; written < piece.size();) {
                const ssize_t count
                    = ::write(output, piece.constData() + written, size_t(piece.size() - written));
                if (count < 0 && errno != EINTR)
                    throw TessalError::connectionFailed(QString::fromLocal8Bit(std::strerror(errno)));
                written += std::max<ssize_t>(count, 0);
            }
        });
    } catch (const TessalError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return ::close(output) == 0 ? 0 : 5;
}
