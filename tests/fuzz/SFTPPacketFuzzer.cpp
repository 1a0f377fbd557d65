// Feeds arbitrary bytes, in two pieces, to the reader of SFTP answers; a
// broken answer must end in TessalError, never in a read outside the
// buffer, an overflow or a huge allocation. With QM_FUZZ_SEEDS set to a
// folder it first writes a few sound conversations there.

#include "TessalCore/core/TessalError.h"
#include "TessalCore/sftp/SFTPPacketReader.h"

#include "tests/fuzz/FuzzSeeds.h"
#include "tests/support/SFTPPackets.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

namespace sftp_packet_fuzzer {

namespace packets = test::SFTPPackets;

QList<QByteArray> seeds()
{
    const packets::Entry file{"a b", 5, S_IFREG | 0644, 1546646400};
    const packets::Entry folder{"caf\xe9", 4096, S_IFDIR | 0755, 7};
    return {packets::version() + packets::handle(1, "h") + packets::names(2, {file, folder})
                + packets::status(3, 1, "End of file"),
            packets::attrs(4, file) + packets::status(5, 2, "No such file"),
            packets::packet(101, packets::uint32(9) + packets::uint32(3))};
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds(seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype cut = size > 0 ? qsizetype(data[0]) % qsizetype(size) : 0;
    SFTPPacketReader reader;
    try {
        reader.append(input.first(cut));
        while (reader.next()) { }
        reader.append(input.sliced(cut));
        while (reader.next()) { }
    } catch (const TessalError&) {
        // A broken stream is the expected answer to most inputs.
    }
    return 0;
}

}  // namespace sftp_packet_fuzzer
