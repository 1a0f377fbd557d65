// Feeds arbitrary bytes, as the output of the shell jobs the SFTP provider
// starts on a server, to the readers of its lines: find's hits of a name
// search, the watchdog's process id and progress, and the report lines of a
// server-side extraction. The first byte chooses the folder searched.
//
// A hit lies below the folder searched: no ".", ".." or empty component, no
// NUL. A process id is above zero and a progress never negative. The
// extraction counts every reported line once.

#include "TessalCore/sftp/ExtractAccumulator.h"
#include "TessalCore/sftp/RemoteSearch.h"
#include "TessalCore/sftp/RemoteWatchdog.h"

#include "tests/fuzz/FuzzSeeds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace remote_shell_output_fuzzer {

const QStringList kFolders{QStringLiteral("/srv/files"), QStringLiteral("/"), QStringLiteral("~/f"),
                           QStringLiteral("relative/")};

bool below(const QString& hit, const QString& folder)
{
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    if (!hit.startsWith(prefix) || hit.contains(QChar(0)))
        return false;
    for (const QString& component : hit.mid(prefix.size()).split(QLatin1Char('/'))) {
        if (component.isEmpty() || component == QLatin1String(".") || component == QLatin1String(".."))
            return false;
    }
    return true;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds({QByteArrayLiteral("\x00./report 2026.pdf\r\n./sub/caf\xc3\xa9.txt\n./a\nb\n./\n"),
                    QByteArrayLiteral("\x01QMPID 4242\n  QMPROGRESS 1048576\t\nQMPROGRESS \nQMPID x\n"
                                      "OK\t/srv/a.zip\nFAIL\t/srv/b.tar\tgzip: stdin: not in gzip format\n"
                                      "FAIL\t/srv/c.7z\n"),
                    QByteArrayLiteral("\x02./../../etc/passwd\n.//x\n././y\nQMPID -1\nQMPROGRESS -5\n")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QString& folder = kFolders.at(data[0] % kFolders.size());
    const QString output = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    ExtractAccumulator extraction;
    int reports = 0;
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        if (const std::optional<QString> hit = RemoteSearch::hitPath(line, folder);
            hit && !below(*hit, folder))
            std::abort();
        const RemoteWatchdog::Line watched = RemoteWatchdog::parseLine(line);
        if ((watched.pid && *watched.pid <= 0) || (watched.progress && *watched.progress < 0))
            std::abort();
        extraction.record(line, 100, [&](const RemoteExtractProgress& progress) {
            if (progress.processed != ++reports)
                std::abort();
        });
    }
    const RemoteExtractResult result = extraction.result();
    if (result.succeeded + result.failed.size() != reports)
        std::abort();
    return 0;
}

}  // namespace remote_shell_output_fuzzer
