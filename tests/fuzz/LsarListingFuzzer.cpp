// Feeds arbitrary bytes to the reader of "lsar -j" output. It either refuses
// the text with the library's error or gives members whose keys carry no
// trailing "/" and whose modes stay within 0777.

#include "TessalCore/archive/LsarListing.h"
#include "TessalCore/core/TessalError.h"

#include "tests/fuzz/FuzzSeeds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace lsar_listing_fuzzer {

QList<QByteArray> seeds()
{
    return {QByteArray(R"({"lsarFormatVersion": 2, "lsarProperties": {"XADIsEncrypted": 1}, "lsarContents": [
  {"XADIsDirectory": 1, "XADLastModificationDate": "2026-12-17 14:59:06 +0000", "XADPosixPermissions": 16877,
   "XADIndex": 0, "XADFileName": "docs/"},
  {"XADFileName": "docs/a.txt", "XADIsEncrypted": 1, "XADPosixPermissions": 33188, "XADCompressedSize": 14,
   "XADFileSize": 8, "XADIndex": 1, "XADLastModificationDate": 60.5}]})"),
            QByteArray(
                R"({"lsarContents": [{"XADFileName": "///"}, {"XADFileSize": -1e300, "XADIndex": 1e300}]})"),
            QByteArray(R"({"lsarContents": [1]})")};
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds(seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const LsarListing listing = LsarListing::parse(input, QDateTime::fromSecsSinceEpoch(0));
        for (auto entry = listing.entries.begin(); entry != listing.entries.end(); ++entry) {
            if (entry.key().endsWith(QLatin1Char('/')) || entry->permissions > 0777 || entry->size < 0
                || (entry->index && *entry->index < 0))
                std::abort();
        }
    } catch (const TessalError& error) {
        if (error.kind() != TessalError::Kind::connectionFailed)
            std::abort();
    }
    return 0;
}

}  // namespace lsar_listing_fuzzer
