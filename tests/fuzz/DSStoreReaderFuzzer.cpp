// Feeds arbitrary bytes to the ".DS_Store" reader; AddressSanitizer and
// UndefinedBehaviorSanitizer turn any read outside the buffer, overflow or
// leak into a crash. With QM_FUZZ_SEEDS set to a folder it first writes a
// few sound files there, so the run starts from the real format.

#include "TessalCore/trash/DSStoreReader.h"

#include "tests/fuzz/FuzzSeeds.h"
#include "tests/support/DSStoreImage.h"

#include <cstddef>
#include <cstdint>

namespace dsstore_fuzzer {

using test::DSStoreImage;

QList<QByteArray> seeds()
{
    DSStoreImage flat;
    flat.addDirectoryEntry(
        "DSDB",
        flat.addStoreHeader(flat.addBlock(DSStoreImage::leaf({
            DSStoreImage::record("a.txt", "Iloc", "blob", DSStoreImage::u32(4) + "\1\2\3\4"),
            DSStoreImage::text("a.txt", "ptbL", "Users/ann/Documents/"),
            DSStoreImage::text("a.txt", "ptbN", "a.txt"),
            DSStoreImage::record("b", "dilc", "bool", "\1"),
            DSStoreImage::record("b", "modD", "dutc", QByteArray(8, '\0')),
            DSStoreImage::record("b", "lg1S", "comp", QByteArray(8, '\0')),
            DSStoreImage::record("b", "vSrn", "long", DSStoreImage::u32(1)),
            DSStoreImage::record("b", "fwvh", "shor", DSStoreImage::u32(1)),
            DSStoreImage::record("b", "vstl", "type", QByteArray("icnv")),
        }))));

    DSStoreImage tree;
    const quint32 left = tree.addBlock(DSStoreImage::leaf({DSStoreImage::text("a", "ptbL", "Users")}));
    const quint32 right = tree.addBlock(DSStoreImage::leaf({DSStoreImage::text("c", "ptbN", "c")}));
    const quint32 root
        = tree.addBlock(DSStoreImage::node({left}, {DSStoreImage::text("b", "ptbL", "X")}, right));
    tree.addDirectoryEntry("DSDB", tree.addStoreHeader(root));
    return {flat.bytes(), tree.bytes()};
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds(seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DSStoreReader::putBackRecords(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}

}  // namespace dsstore_fuzzer
