// Feeds arbitrary text, line by line, as the output of the folder sizing
// command. Every total it reports, running or per folder, must count no
// fewer than zero files and bytes; UndefinedBehaviorSanitizer turns a sum
// that overflows into a crash.

#include "FuzzSeeds.h"
#include "TessalCore/sftp/TreeSizeParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // GNU find's "-ls" on the SFTP test server, and a server whose find
    // refused the probe.
    writeFuzzSeeds({
        "QMTREE_PROBE_OK\n"
        "  1311847      4 -rw-r--r--   1 tester   tester         10 Jan  5  2019 ./a\n"
        "  1311848      4 -rw-r--r--   1 tester   tester         20 Dec 17 13:00 ./with  two blanks\n"
        "  1311849      0 lrwxrwxrwx   1 tester   tester          1 Dec 17 13:00 ./link -> a\n"
        "QMTREE_END_0\n"
        "  1311850 1048580 -rwxr-xr-x   1 tester   tester   1073741824 Dec 17 13:00 /b/big\n"
        "QMTREE_END_1\n",
        "find: unknown predicate `-ls'\nQMTREE_END_0\n",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TreeSizeParser parser;
    const auto onProgress = [](int files, qint64 bytes) {
        if (files < 0 || bytes < 0)
            std::abort();
    };
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QString& line : text.split(QLatin1Char('\n')))
        parser.consume(line, onProgress);
    if (const auto sizes = parser.result({QStringLiteral("/a"), QStringLiteral("/b")})) {
        for (const BatchTreeSizing::TreeSize& folder : *sizes) {
            if (folder.files < 0 || folder.bytes < 0)
                std::abort();
        }
    }
    return 0;
}
