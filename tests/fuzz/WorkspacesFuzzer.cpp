// Feeds arbitrary bytes, as a damaged stored workspace list, to its reader.
// A list that reads writes back to bytes that read as the same workspaces,
// and no written pane carries a password.

#include "FuzzSeeds.h"
#include "Quillmast/model/connect/Workspace.h"
#include "Quillmast/model/search/StoredSearchJson.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The first seed gives plain leftPath and rightPath texts; the second gives left and right
    // objects, one with a connection and one with null; the third has a left side and no right;
    // the last is an empty list.
    writeFuzzSeeds({
        "[{\"id\":\"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0\",\"name\":\"Old\",\"leftPath\":\"/srv/a\","
        "\"rightPath\":\"/srv/b\",\"createdAt\":787654321.25}]",
        "[{\"id\":\"1A2B3C4D-5E6F-4071-8293-A4B5C6D7E8F9\",\"name\":\"Work\",\"shortcut\":\"1\","
        "\"createdAt\":787654321.5,\"left\":{\"path\":\"/srv/www\",\"connection\":{\"id\":"
        "\"2B3C4D5E-6F70-4182-93A4-B5C6D7E8F901\",\"type\":\"sftp\",\"name\":\"box\",\"host\":"
        "\"example.org\",\"port\":22,\"username\":\"ann\",\"createdAt\":787654000,\"lastUsedAt\":"
        "787654100.75,\"initialPath\":\"/home/ann\"}},\"right\":{\"path\":\"/tmp\",\"connection\":null}}]",
        "[{\"id\":\"1A2B3C4D-5E6F-4071-8293-A4B5C6D7E8F9\",\"name\":\"Half\",\"createdAt\":1,"
        "\"left\":{\"path\":\"/x\"}}]",
        "[]",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto decoded = StoredSearchJson::decodeArray<Workspace>(bytes, &Workspace::fromJson);
    // Bytes the reader refuses end the run here, as the checks below are about lists that did
    // read.
    if (!decoded)
        return 0;
    const QByteArray written = StoredSearchJson::encodeArray(*decoded);
    // The bytes themselves are searched, because the comparison of fields below does not look for
    // this key.
    if (written.contains("\"password\""))
        std::abort();
    const auto again = StoredSearchJson::decodeArray<Workspace>(written, &Workspace::fromJson);
    // The sizes must agree before the loop, which uses one index for both lists.
    if (!again || again->size() != decoded->size())
        std::abort();
    for (std::size_t index = 0; index < again->size(); ++index) {
        const Workspace& first = (*decoded)[index];
        const Workspace& second = (*again)[index];
        // The createdAt that the seeds carry is not among the fields compared.
        if (first.id != second.id || first.name != second.name || first.left != second.left
            || first.right != second.right || first.shortcut != second.shortcut)
            std::abort();
    }
    return 0;
}
