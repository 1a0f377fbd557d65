// Feeds arbitrary bytes, as a theme file of the themes folder and as the
// stored list of a user's themes, to their reader. A theme it reads writes
// back to an object that reads as the same theme; a file it refuses is
// skipped with its reason, and an unreadable list gives no themes.

#include "Quillmast/ui/theme/CustomThemeFormat.h"

#include "tests/Quillmast/ui/theme/ThemeFileSupport.h"
#include "tests/fuzz/FuzzSeeds.h"

#include <QGuiApplication>
#include <QJsonArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace theme_file_fuzzer {

QByteArray encoded(const ThemeRecord& theme)
{
    return QJsonDocument(CustomThemeFormat::encode(theme)).toJson(QJsonDocument::Compact);
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    QJsonObject sparse = test::customThemeObject(QStringLiteral("x"), QString(), QStringLiteral("zz"));
    sparse.insert(QStringLiteral("alternateRowHex"), QJsonValue::Null);
    sparse.insert(QStringLiteral("iconSizeValue"), 1e300);
    sparse.insert(QStringLiteral("fontSizeValue"), -3);
    writeFuzzSeeds({test::customThemeJson(QStringLiteral("night"), QStringLiteral("Night \u263e"),
                                          QStringLiteral("#0a0b0c")),
                    QJsonDocument(sparse).toJson(QJsonDocument::Compact),
                    QJsonDocument(QJsonArray{test::customThemeObject(QStringLiteral("a"), QStringLiteral("A"),
                                                                     QStringLiteral("FFFFFF")),
                                             sparse})
                        .toJson()});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const CustomThemeFormat::Decoded decoded = CustomThemeFormat::decode(bytes);
    if (decoded.theme.has_value() == !decoded.problem.isEmpty())
        std::abort();
    if (decoded.theme) {
        const QByteArray written = encoded(*decoded.theme);
        const CustomThemeFormat::Decoded again = CustomThemeFormat::decode(written);
        if (!again.theme || encoded(*again.theme) != written)
            std::abort();
    }
    if (const std::optional<QList<ThemeRecord>> themes = CustomThemeFormat::decodeList(bytes)) {
        const QByteArray written = CustomThemeFormat::encodeList(*themes);
        const std::optional<QList<ThemeRecord>> again = CustomThemeFormat::decodeList(written);
        if (!again || CustomThemeFormat::encodeList(*again) != written)
            std::abort();
    }
    return 0;
}

}  // namespace theme_file_fuzzer
