// Feeds arbitrary bytes to the readers of bsdtar's listings: the mtree
// description and the plain member list. Every key must be a normalised
// member path (no leading "/" or "./", no trailing "/", never empty) and
// every mode must stay within 0777.

#include "TessalCore/archive/TarListing.h"

#include "tests/fuzz/FuzzSeeds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QList<QByteArray> seeds()
{
    return {QByteArray("#mtree\n./\\043x time=0.0 mode=644 type=file size=2\n"
                       "./dir/with\\040space type=file size=12 time=60.5 mode=640\n"
                       ". type=dir mode=755\n./d type=dir mode=4755\n"),
            QByteArray("a b\na\\nb\n\\377z\na\\\\b\n./dir/file\n/abs\n"),
            QByteArray("./x size= =5 mode=9x time=1e400 size=-3\n")};
}

bool isNormalised(const QString& key)
{
    return !key.isEmpty() && !key.startsWith(QLatin1Char('/')) && !key.startsWith(QLatin1String("./"))
        && !key.endsWith(QLatin1Char('/')) && key != QLatin1String(".");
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
    const QHash<QString, ArchiveEntry> entries = TarListing::parseMtree(input);
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        if (!isNormalised(entry.key()) || entry->permissions > 0777 || entry->size < 0)
            std::abort();
    }
    const QHash<QString, QString> names = TarListing::parseStoredNames(input);
    for (auto name = names.begin(); name != names.end(); ++name) {
        if (!isNormalised(name.key()) || TarListing::normalize(name.value()) != name.key())
            std::abort();
    }
    return 0;
}
