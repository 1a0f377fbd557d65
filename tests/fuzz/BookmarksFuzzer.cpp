// Feeds arbitrary bytes as the stored bookmark list (first byte even, "B") or as
// an xdg-user-dirs file (odd, "U"). A list that decodes, written again, decodes
// to the same records; every folder of the file is an absolute path.

#include "FuzzSeeds.h"
#include "Quillmast/model/bookmarks/Bookmark.h"
#include "Quillmast/model/search/StoredSearchJson.h"
#include "TessalCore/platform/XdgUserDirs.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace bookmarks_fuzzer {

void bookmarks(const QByteArray& bytes)
{
    const auto decoded = StoredSearchJson::decodeArray<Bookmark>(bytes, &Bookmark::fromJson);
    if (!decoded)
        return;
    const auto again = StoredSearchJson::decodeArray<Bookmark>(StoredSearchJson::encodeArray(*decoded),
                                                               &Bookmark::fromJson);
    if (!again || *again != *decoded)
        std::abort();
}

void userDirs(const QByteArray& bytes)
{
    const QHash<QString, QString> folders = XdgUserDirs::parse(bytes, QStringLiteral("/home/u"));
    for (const QString& path : folders) {
        if (!path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)))
            std::abort();
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds({
        "B[{\"id\":\"0E6C8D6B-8C1B-4F0C-9F6A-3A2B1C0D9E8F\",\"name\":\"Home\",\"path\":\"/home/"
        "u\",\"icon\":\"house\",\"shortcut\":\"1\"}]",
        "B[{\"id\":\"0e6c8d6b-8c1b-4f0c-9f6a-3a2b1c0d9e8f\",\"name\":\"Work\",\"path\":\"/srv/w/"
        "\",\"icon\":null}]",
        "UXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOWNLOAD_DIR=\"$HOME/\"\n# "
        "comment\nXDG_MUSIC_DIR=\"/srv/M\\\"usik\"\n",
        "UXDG_DOCUMENTS_DIR=\"$HOME/Dok\xe9mente\"\n",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (data[0] % 2 == 0)
        bookmarks(bytes);
    else
        userDirs(bytes);
    return 0;
}

}  // namespace bookmarks_fuzzer
