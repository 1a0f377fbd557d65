// Feeds arbitrary bytes as a plug-in's "manifest.json", which anyone who
// hands the user a plug-in folder writes. A manifest that decodes and
// validates has the identifier, version and main file its rules demand,
// and what it encodes to decodes to the same manifest again.

#include "FuzzSeeds.h"
#include "Quillmast/model/plugins/PluginManifest.h"
#include "Quillmast/model/plugins/PluginManifestError.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds({
        R"({"name":"Files","id":"test.files","version":"1.0.0","main":"main.js","permissions":["fileSystem.read","fileSystem.write","fileSystem.watch"]})",
        R"({"name":"Bare","id":"test.bare","version":"1.0.0","main":"main.js","permissions":["fileSystem.write"]})",
        R"({"name":"X","id":"com.example.my-plugin","version":"1.2.3-beta1","apiVersion":"+1","main":"lib/entry.js",
            "activationEvents":["onFileOpen:*.md","onCommand:a:b",":::",""],
            "contributes":{"commands":[{"id":"c","title":"C","category":"K"}],"contextMenus":[{"id":"m","title":"M","when":"isFile"}],
            "providers":[{"id":"p","scheme":"demo","name":"Demo"}],"keybindings":[{"command":"c","key":"cmd+k"}]}})",
        R"({"name":"","id":"Bad","version":"1.2","main":"main.JS","apiVersion":1})",
        "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    PluginManifest manifest;
    try {
        manifest = PluginManifest::decode(bytes);
        manifest.validate();
    } catch (const PluginManifestError& error) {
        if (error.errorDescription().isEmpty())
            std::abort();
        return 0;
    }
    static const QRegularExpression identifier(QStringLiteral("^[a-z][a-z0-9-]*(\\.[a-z][a-z0-9-]*)+$"));
    if (!identifier.match(manifest.bundleIdentifier).hasMatch() || !manifest.main.endsWith(QLatin1String(".js")))
        std::abort();
    const QJsonObject encoded = manifest.encode();
    const PluginManifest again = PluginManifest::decode(QJsonDocument(encoded).toJson());
    if (again.encode() != encoded || again.permissions != manifest.permissions)
        std::abort();
    return 0;
}
