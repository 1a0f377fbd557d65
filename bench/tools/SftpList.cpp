// One folder listing through SFTPProvider, after connecting; prints the
// nanoseconds the drained listing alone took, so compare-sftp.sh can set it
// beside `ssh host ls -la` (or `sftp -b` running ls -la) of the same folder
// over the same options.
//   quillmast-sftp-list SSH_CONFIG KEY PORT USER FOLDER
#include "BenchSftpPeer.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/sftp/SFTPProvider.h"

#include <chrono>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: quillmast-sftp-list SSH_CONFIG KEY PORT USER FOLDER\n");
        return 2;
    }
    const BenchSftpPeer peer = benchSftpPeer(argv);
    try {
        SFTPProvider provider(peer.config, QStringLiteral("~"), peer.tools);
        provider.connect();
        const auto start = std::chrono::steady_clock::now();
        AsyncStream<FileItem> stream = provider.ls(PathCodec::decode(argv[5]), true);
        qint64 entries = 0;
        while (stream.next())
            ++entries;
        const auto took = std::chrono::steady_clock::now() - start;
        std::printf("%lld\n", static_cast<long long>(std::chrono::nanoseconds(took).count()));
        std::fprintf(stderr, "%lld entries\n", static_cast<long long>(entries));
    } catch (const TessalError& error) {
        std::fprintf(stderr, "quillmast-sftp-list: %s\n", error.errorDescription().toUtf8().constData());
        return 1;
    }
    return 0;
}
