// Feeds arbitrary bytes as the stored external tools. Whatever decodes must
// encode and decode again to the same tools, and its ids must be real UUIDs;
// every decoded template must give each path whole, as one argument.

#include "FuzzSeeds.h"
#include "Quillmast/model/externaltools/ExternalTool.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // What the store writes, a lower-case id with an extra key, a value
    // missing a flag, and quoted templates.
    writeFuzzSeeds({
        "[{\"arguments\":\"{file}\",\"extensions\":[\"css\",\"js\",\"txt\"],\"id\":\"6F9619FF-8B86-D011-B42D-"
        "00C04FC964FF\",\"isDefault\":false,\"name\":\"Visual Studio Code\",\"path\":\"/usr/bin/code\","
        "\"showInContextMenu\":true}]",
        "[{\"arguments\":\"--out=\\\"{files}\\\" 'x y'\",\"extensions\":[],\"id\":\"6f9619ff-8b86-d011-b42d-"
        "00c04fc964ff\",\"isDefault\":true,\"name\":\"n\",\"path\":\"/"
        "a.desktop\",\"showInContextMenu\":false,"
        "\"extra\":[1]}]",
        "[{\"arguments\":\"\",\"extensions\":[\".sh\"],\"id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\","
        "\"name\":\"n\",\"path\":\"/p\"}]",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QList<ExternalTool>> decoded = ExternalTool::decode(bytes);
    if (!decoded)
        return 0;
    const QString path = QStringLiteral("/p \"q\" 'r'\n{file}");
    for (const ExternalTool& tool : *decoded) {
        if (tool.id.isNull())
            std::abort();
        // The path appears only whole: never split, never quoted away.
        const QStringList arguments = tool.buildArguments({path});
        bool whole = false;
        for (const QString& argument : arguments)
            whole = whole || argument.contains(path);
        if (!whole)
            std::abort();
    }
    if (ExternalTool::decode(ExternalTool::encode(*decoded)) != decoded)
        std::abort();
    return 0;
}
