// Drains one LocalProvider::ls of a folder and exits; compare-listing.sh
// times whole runs of it beside find.
//   quillmast-list-folder FOLDER           list once, print the item count
//   quillmast-list-folder --create FOLDER  make the benchmark folder if missing
//                                          ($QM_BENCH_FILES files, else 100,000)
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalProvider.h"
#include "bench/support/ListingFolder.h"

#include <QString>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--create") == 0)
        return bench::ensureListingFolder(PathCodec::decode(argv[2])) ? 0 : 1;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s [--create] FOLDER\n", argv[0]);
        return 2;
    }
    LocalProvider provider(QStringLiteral("/"));
    auto stream = provider.ls(PathCodec::decode(argv[1]), true);
    size_t count = 0;
    try {
        for (auto batch = stream.nextBatch(4096); !batch.empty(); batch = stream.nextBatch(4096))
            count += batch.size();
    } catch (const TessalError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::printf("%zu\n", count);
    return 0;
}
