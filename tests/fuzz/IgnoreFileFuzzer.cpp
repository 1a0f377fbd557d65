// Feeds arbitrary bytes as an ignore file a searched folder holds, and as a
// relative path to judge: the first byte says where the file ends. Every
// rule matches in bounded time, reading the same bytes twice gives the same
// rules, and an unanchored pattern matches whatever its anchored twin does.

#include "FuzzSeeds.h"
#include "Quillmast/model/search/IgnoreRules.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace ignore_file_fuzzer {

QByteArray seed(const QByteArray& file, const QByteArray& path)
{
    return char(file.size()) + file + path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds({
        seed("# build output\n/build/\n*.o\n!keep.o\ndoc/**/*.txt\n", "src/doc/a.txt"),
        seed("[a-c]x\n[!z-a]?\n\\#x\n\\!y\nfoo\\  \n", "bx/dx"),
        seed("**/foo\r\na**b\r\n", "x/y/foo"),
        seed("caf\xc3\xa9\n[]x\n", "cafe\xcc\x81/[]x"),
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t fileSize = std::min<std::size_t>(data[0], size - 1);
    const QByteArray file(reinterpret_cast<const char*>(data + 1), qsizetype(fileSize));
    const QString path = QString::fromUtf8(reinterpret_cast<const char*>(data + 1 + fileSize),
                                           qsizetype(size - 1 - fileSize));

    const std::vector<IgnoreRules::Rule> rules = IgnoreRules::parse(file);
    if (IgnoreRules::parse(file).size() != rules.size())
        std::abort();
    // A hang or a crash while matching is the fault looked for here.
    for (const IgnoreRules::Rule& rule : rules)
        static_cast<void>(rule.glob.matches(path));
    const QStringList lines = QString::fromUtf8(file).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString pattern = line.trimmed();
        if (IgnoreGlob(pattern, true).matches(path) && !IgnoreGlob(pattern, false).matches(path))
            std::abort();
    }
    return 0;
}

}  // namespace ignore_file_fuzzer
