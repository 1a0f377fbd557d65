// Feeds arbitrary bytes to the reader of "7z l -slt" output. Every member
// it gives has a key without a trailing "/", never empty, a size of at
// least 0 and a mode within 0777.

#include "TessalCore/archive/SevenZipListing.h"

#include "tests/fuzz/FuzzSeeds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace sevenzip_listing_fuzzer {

QList<QByteArray> seeds()
{
    return {
        QByteArray("Listing archive: e.7z\n\n--\nPath = e.7z\nType = 7z\n\n----------\n"
                   "Path = docs\nSize = 0\nModified = 2026-12-17 14:59:06.9780573\n"
                   "Attributes = D drwxr-xr-x\nEncrypted = -\n\n"
                   "Path = docs/a.txt\nSize = 8\nPacked Size = 16\nModified = 2026-12-17 14:59:06.9260573\n"
                   "Attributes = A -rw-r--r--\nCRC = 585E761A\nEncrypted = +\n"),
        QByteArray("\n----------\nPath = x/\r\nSize = -5\r\nAttributes = \r\n\r\nPath = /\n")};
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds(seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QHash<QString, ArchiveEntry> entries = SevenZipListing::parse(input);
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        if (entry.key().isEmpty() || entry.key().endsWith(QLatin1Char('/')) || entry->permissions > 0777
            || entry->size < 0)
            std::abort();
    }
    return 0;
}

}  // namespace sevenzip_listing_fuzzer
