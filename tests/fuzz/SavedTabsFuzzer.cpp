// Feeds arbitrary bytes, as a damaged saved-tabs file, to its reader. The
// tabs it reads must write back to text that reads as the same tabs; a file
// it refuses leaves the window with its default tabs.

#include "Quillmast/model/pane/SavedTab.h"

#include "tests/fuzz/FuzzSeeds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const QJsonObject server{{QStringLiteral("kind"), QStringLiteral("sftp")},
                             {QStringLiteral("host"), QStringLiteral("files.example.org")},
                             {QStringLiteral("port"), 2222}};
    writeFuzzSeeds({SavedTab::encodeList({{QStringLiteral("/home/ada"), std::nullopt},
                                          {QStringLiteral("/srv/caf\u00e9 \n"), server}}),
                    QByteArrayLiteral("[{\"path\": \"/tmp\", \"connection\": null}, {\"path\": 3}]"),
                    QByteArrayLiteral("[]")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<QList<SavedTab>> tabs
        = SavedTab::decodeList(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!tabs)
        return 0;
    const QByteArray written = SavedTab::encodeList(*tabs);
    const std::optional<QList<SavedTab>> again = SavedTab::decodeList(written);
    if (!again || SavedTab::encodeList(*again) != written)
        std::abort();
    return 0;
}
