// Feeds arbitrary bytes as a split set's checksum manifest. The reader must
// never give a digest with upper-case letters, and what the writer makes of
// its result must read back as the same manifest whenever no name could be
// taken for another line (a name holding a line break or starting with a
// blank or "*" is outside input that the writer never produces).

#include "FuzzSeeds.h"
#include "Quillmast/model/split/SplitManifest.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace split_manifest_fuzzer {

const QString baseName = QStringLiteral("movie.mkv");

bool writesBackExactly(const QString& text)
{
    if (text.isEmpty() || text.startsWith(QLatin1Char(' ')) || text.startsWith(QLatin1Char('*')))
        return false;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\v')
            || c == QLatin1Char('\f') || c.unicode() == 0x85 || c.unicode() == 0x2028
            || c.unicode() == 0x2029)
            return false;
    }
    return true;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // sha256sum's own output for a split of three parts, its binary-mode
    // form, and a manifest written on another system with CR LF line ends.
    writeFuzzSeeds({
        "3f1c0e9a2b7d4c5e6f708192a3b4c5d6e7f8091a2b3c4d5e6f708192a3b4c5d6  movie.mkv.001\n"
        "a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f90  movie.mkv.002\n"
        "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0  movie.mkv.003\n"
        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855  movie.mkv\n",
        "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855 *movie.mkv.001\r\n"
        "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855 *movie.mkv\r\n",
        "no space on this line\n\n  leading blanks\n",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const SplitManifest manifest = SplitManifest::parse(bytes, baseName);
    bool roundTrips = true;
    for (const SplitManifest::Entry& entry : manifest.parts) {
        if (entry.digest != entry.digest.toLower())
            std::abort();
        roundTrips = roundTrips && writesBackExactly(entry.digest) && writesBackExactly(entry.name)
            && !entry.digest.contains(QLatin1Char(' ')) && entry.name != baseName;
    }
    if (manifest.wholeDigest) {
        if (*manifest.wholeDigest != manifest.wholeDigest->toLower())
            std::abort();
        roundTrips = roundTrips && writesBackExactly(*manifest.wholeDigest)
            && !manifest.wholeDigest->contains(QLatin1Char(' '));
    }
    if (roundTrips && SplitManifest::parse(manifest.format(baseName), baseName) != manifest)
        std::abort();
    return 0;
}

}  // namespace split_manifest_fuzzer
