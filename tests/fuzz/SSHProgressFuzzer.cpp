// Feeds arbitrary bytes, as what sftp and scp print on their terminal, to
// the readers of their progress: the meter's fractions and byte counts, and
// the batch tracker that follows a whole sftp session, its output cut into
// segments as the session's run cuts it. The first byte gives the number of
// files (low three bits) and the direction; three bytes per file give its
// size; the next byte chooses where the output is split.
//
// A fraction lies in 0...1 and a meter count is never negative. The tracker
// reports bytes from 0 to the batch's total and files done below the
// batch's count until finish().

#include "TessalCore/sftp/LineSplitter.h"
#include "TessalCore/sftp/ProgressMeter.h"
#include "TessalCore/sftp/SFTPBatchProgressTracker.h"

#include "tests/fuzz/FuzzSeeds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numeric>

namespace ssh_progress_fuzzer {

QByteArray header(std::uint8_t files, bool upload, std::uint8_t cut)
{
    QByteArray bytes(1, char(files | (upload ? 8 : 0)));
    for (std::uint8_t i = 0; i < files; ++i)
        bytes += QByteArray("\x00\x40\x00", 3);
    return bytes + char(cut);
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // As sftp and scp of OpenSSH 9.2 print them on a terminal.
    writeFuzzSeeds({header(2, true, 40)
                        + "sftp> put /home/u/a.bin /srv/a.bin\r\n"
                          "a.bin                                  8%  255KB 254.9KB/s   00:11 ETA\r"
                          "a.bin                                100% 4096KB   3.9MB/s   00:01    \r\n"
                          "sftp> put /home/u/b.bin /srv/b.bin\r\nb.bin   45%  1234KB   1.2MB/s   00:01 ETA\r",
                    header(1, false, 3)
                        + "sftp> get /srv/x /home/u/x\nx 0%    0     0.0KB/s   --:-- ETA\rx 100% 512 \r\n",
                    header(0, false, 0) + "qm-up.bin 12%\r45%\r150% 1% 99999999999999999999KB\r7% 12T"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    int count = data[0] & 7;
    const bool upload = data[0] & 8;
    std::size_t at = 1;
    std::vector<qint64> sizes;
    for (int i = 0; i < count && at + 3 <= size; ++i, at += 3)
        sizes.push_back((qint64(data[at]) << 40) | (qint64(data[at + 1]) << 20) | data[at + 2]);
    if (at >= size)
        return 0;
    count = int(sizes.size());
    const qint64 total = std::accumulate(sizes.begin(), sizes.end(), qint64(0));
    const QByteArray output(reinterpret_cast<const char*>(data + at + 1), qsizetype(size - at - 1));
    const qsizetype cut = output.isEmpty() ? 0 : data[at] % output.size();

    for (const QByteArray& chunk : {output.first(cut), output.sliced(cut)}) {
        for (const double fraction : ProgressMeter::fractions(chunk, total)) {
            if (!(fraction >= 0 && fraction <= 1))
                std::abort();
        }
    }

    SFTPBatchProgressTracker tracker(sizes, upload, [&](qint64 bytesDone, int filesDone) {
        if (bytesDone < 0 || bytesDone > total || filesDone < 0 || (filesDone > 0 && filesDone >= count))
            std::abort();
    });
    LineSplitter segments(true);
    for (const QByteArray& chunk : {output.first(cut), output.sliced(cut)}) {
        for (const QString& segment : segments.append(chunk)) {
            if (const std::optional<qint64> bytes = ProgressMeter::meterBytes(segment); bytes && *bytes < 0)
                std::abort();
            if (!segment.isEmpty())
                tracker.consume(segment);
        }
    }
    return 0;
}

}  // namespace ssh_progress_fuzzer
