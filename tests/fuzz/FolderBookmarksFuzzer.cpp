// Feeds arbitrary bytes as the stored folder bookmarks (first byte even, "S")
// or as one folder's bookmark data (odd, "D"). What decodes, written again,
// decodes to the same; a record's path is absolute and holds no NUL.

#include "FuzzSeeds.h"
#include "Quillmast/model/access/FolderIdentity.h"
#include "Quillmast/model/access/StoredFolderBookmarks.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace folder_bookmarks_fuzzer {

void storedValue(const QByteArray& bytes)
{
    const auto decoded = StoredFolderBookmarks::decode(bytes);
    if (!decoded)
        return;
    if (StoredFolderBookmarks::decode(StoredFolderBookmarks::encode(*decoded)) != decoded)
        std::abort();
}

void bookmarkData(const QByteArray& bytes)
{
    const auto identity = FolderIdentity::fromBookmarkData(bytes);
    if (!identity)
        return;
    if (!identity->path.startsWith(QLatin1Char('/')) || identity->path.contains(QChar(0))
        || identity->device < 0 || identity->inode < 0)
        std::abort();
    if (FolderIdentity::fromBookmarkData(identity->bookmarkData()) != identity)
        std::abort();
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds({
        "S{\"/home/u/Work\":\"eyJkZXZpY2UiOjIwNDksImlub2RlIjoxMzEwNzQsInBhdGgiOiIvaG9tZS91L1dvcmsifQ==\"}",
        "S{\"/srv/caf\xc3\xa9\":\"e30=\",\"/\":\"\"}",
        "D{\"device\":2049,\"inode\":131074,\"path\":\"/home/u/Work\"}",
        "D{\"device\":0,\"inode\":9223372036854775807,\"path\":\"/srv/caf\\u00e9\"}",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (data[0] % 2 == 0)
        storedValue(bytes);
    else
        bookmarkData(bytes);
    return 0;
}

}  // namespace folder_bookmarks_fuzzer
