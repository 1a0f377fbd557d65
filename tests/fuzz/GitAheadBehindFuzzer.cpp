// Feeds arbitrary bytes to the reader of the ahead and behind counts git
// prints for a branch and its upstream. A count it returns is never
// negative, and the line git would print for it reads back the same.

#include "Quillmast/model/git/GitAheadBehind.h"

#include "tests/fuzz/FuzzSeeds.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds({QByteArray("0\t0"), QByteArray("3\t12"), QByteArray("9223372036854775807\t1"),
                    QByteArray("-1\t+2\t3")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString line = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<GitAheadBehind> counts = GitAheadBehind::fromLeftRightCount(line);
    if (!counts)
        return 0;
    if (counts->ahead < 0 || counts->behind < 0)
        std::abort();
    const QString printed
        = QString::number(counts->behind) + QLatin1Char('\t') + QString::number(counts->ahead);
    if (GitAheadBehind::fromLeftRightCount(printed) != counts)
        std::abort();
    return 0;
}
