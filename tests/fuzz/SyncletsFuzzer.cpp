// Feeds arbitrary bytes as the stored sync presets. Whatever decodes must
// encode and decode again to the same presets, and its ids must be real UUIDs.

#include "FuzzSeeds.h"
#include "Quillmast/model/foldersync/Synclet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // What the store writes, a lower-case id with an extra key, and a value
    // missing a switch.
    writeFuzzSeeds({
        "[{\"id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\",\"leftPath\":\"/a/Photos\",\"name\":\"Photos ⇄ "
        "Backup\","
        "\"rightPath\":\"/b/Backup\",\"showDifferent\":true,\"showEqual\":false,\"showLeftOnly\":true,"
        "\"showRightOnly\":true}]",
        "[{\"id\":\"6f9619ff-8b86-d011-b42d-00c04fc964ff\",\"name\":\"n\",\"leftPath\":\"/"
        "a\",\"rightPath\":\"/b\","
        "\"showEqual\":true,\"showDifferent\":false,\"showLeftOnly\":true,\"showRightOnly\":false,\"extra\":["
        "1]}]",
        "[{\"id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\",\"name\":\"n\",\"leftPath\":\"/"
        "a\",\"rightPath\":\"/b\"}]",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QList<Synclet>> decoded = Synclet::decode(bytes);
    if (!decoded)
        return 0;
    for (const Synclet& synclet : *decoded) {
        if (synclet.id.isNull())
            std::abort();
    }
    if (Synclet::decode(Synclet::encode(*decoded)) != decoded)
        std::abort();
    return 0;
}
