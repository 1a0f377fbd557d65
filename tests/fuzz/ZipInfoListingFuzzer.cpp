// Feeds arbitrary bytes to the readers of archive tools' output: the
// "zipinfo -l" listing and the codec list of "7z i". AddressSanitizer and
// UndefinedBehaviorSanitizer turn any read outside the text or overflow
// into a crash; every member read must carry its own name as its key. With
// QM_FUZZ_SEEDS set to a folder it first writes a few sound listings there.

#include "TessalCore/archive/SevenZipCodecs.h"
#include "TessalCore/archive/ZipInfoListing.h"

#include "tests/fuzz/FuzzSeeds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QList<QByteArray> seeds()
{
    return {QByteArray("Archive:  a.zip\nZip file size: 1668 bytes, number of entries: 2\n"
                       "-rw-r--r--  3.0 unx        2 tx        2 stor 26-Dec-17 11:53 a  b.txt\n"
                       "drwxr-xr-x  3.0 unx        0 bx        0 stor 26-Dec-17 11:53 docs/\n"
                       "2 files, 2 bytes uncompressed, 2 bytes compressed:  0.0%\n"),
            QByteArray("-rwsr-xr-t  3.0 unx 9 tx 1 defN 85-Feb-03 25:99  lead\xe9\n"
                       "?rw-------  2.0 unx 1 b- 1 stor 1-Jan-00 00:00 ctl^Jx\n"),
            QByteArray(
                "Formats:\n 0 ...F Rar rar\n\nCodecs:\n 0 ED 40108 Deflate\n 0 D 40305 Rar5\n\nHashers:\n")};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds(seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QHash<QString, ZIPEntry> entries = ZipInfoListing::parse(input, QDateTime::fromSecsSinceEpoch(0));
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        if (entry.key() != entry->path || entry->path.isEmpty() || entry->permissions > 0777)
            std::abort();
    }
    (void)SevenZipCodecs::readsRar(input);
    return 0;
}
