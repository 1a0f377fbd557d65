// Feeds arbitrary bytes, in two pieces, to the reader of find's listing
// records; AddressSanitizer and UndefinedBehaviorSanitizer turn any read
// outside the buffer or overflow into a crash. With QM_FUZZ_SEEDS set to a
// folder it first writes a few sound listings there.

#include "TessalCore/sftp/FindRecordReader.h"

#include "tests/fuzz/FuzzSeeds.h"

#include <cstddef>
#include <cstdint>

namespace find_records_fuzzer {

template <qsizetype N> QByteArray bytes(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

QList<QByteArray> seeds()
{
    return {bytes("f 644 5 1546646400.0000000000 plain.txt\0d 755 4096 10.5 sub\0l 777 9 10 lnk\0"),
            bytes("f 600 0 -3.25   two  spaces \0f 644 1 0 x\n-rw-r--r-- 1 a a 999 Jan  1  2020 fake\0"),
            bytes("f 4755 3 0 caf\xe9.txt\0f 644 7 100 cut")};
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds(seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    // The first byte chooses where the stream is split.
    const qsizetype cut = size > 0 ? qsizetype(data[0]) % qsizetype(size) : 0;
    FindRecordReader reader;
    for (const RemoteEntry& entry : reader.append(input.first(cut)) + reader.append(input.sliced(cut)))
        (void)entry.isListable();
    return 0;
}

}  // namespace find_records_fuzzer
