// One download or upload through SFTPProvider, after connecting; prints the
// nanoseconds the transfer alone took, so compare-sftp.sh can set it beside
// the system's sftp moving the same file over the same options.
//   quillmast-sftp-transfer SSH_CONFIG KEY PORT USER get REMOTE LOCAL
//   quillmast-sftp-transfer SSH_CONFIG KEY PORT USER put LOCAL REMOTE
//   quillmast-sftp-transfer SSH_CONFIG KEY PORT USER tree-put LOCAL_FOLDER REMOTE_FOLDER
// tree-put uploads a whole folder as the transfer engine does (its walk,
// one batch session for the small files, progress followed file by file),
// with the run's own settings, and writes "N files" to standard error: the
// files done that the last progress report gave.
#include "BenchSftpPeer.h"
#include "Quillmast/model/transfer/SftpTreeTransfer.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/sftp/SFTPProvider.h"

#include <QByteArrayView>

#include <atomic>
#include <chrono>
#include <cstdio>

int main(int argc, char** argv)
{
    const QByteArrayView verb = argc == 8 ? QByteArrayView(argv[5]) : QByteArrayView();
    if (verb != "get" && verb != "put" && verb != "tree-put") {
        std::fprintf(stderr,
                     "usage: quillmast-sftp-transfer SSH_CONFIG KEY PORT USER get|put|tree-put FROM TO\n");
        return 2;
    }
    const BenchSftpPeer peer = benchSftpPeer(argv);
    const QString from = PathCodec::decode(argv[6]);
    const QString to = PathCodec::decode(argv[7]);
    try {
        SFTPProvider provider(peer.config, QStringLiteral("~"), peer.tools);
        provider.connect();
        std::atomic<int> filesDone = 0;
        const auto start = std::chrono::steady_clock::now();
        if (verb == "get")
            provider.download(from, to);
        else if (verb == "put")
            provider.upload(from, to);
        else
            SftpTreeTransfer(provider, TransferSettings(UserDefaults::standard(), DiagnosticLog::shared()))
                .upload(from, to, [&filesDone](double, int files) { filesDone = files; });
        const auto took = std::chrono::steady_clock::now() - start;
        if (verb == "tree-put")
            std::fprintf(stderr, "%d files\n", filesDone.load());
        std::printf("%lld\n", static_cast<long long>(std::chrono::nanoseconds(took).count()));
    } catch (const TessalError& error) {
        std::fprintf(stderr, "quillmast-sftp-transfer: %s\n", error.errorDescription().toUtf8().constData());
        return 1;
    }
    return 0;
}
