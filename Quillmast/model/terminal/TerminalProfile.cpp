/*
 * Reads a property list of named colours into a TerminalColorScheme. imported loads the file with
 * a size bound and hands the bytes to scheme, which requires a dictionary at the root and fetches
 * each colour through colorOf. A colour that yields nothing is replaced singly, so one bad entry
 * does not reject the profile.
 */
#include "Quillmast/model/terminal/TerminalProfile.h"

#include "Quillmast/model/terminal/ArchivedColor.h"
#include "TessalCore/plist/PropertyList.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The order is that of the scheme's ansi list: entry i is the key for colour i, the eight normal
// colours before the eight bright ones.
const char* const kAnsiKeys[16] = {
    "ANSIBlackColor",       "ANSIRedColor",           "ANSIGreenColor",       "ANSIYellowColor",
    "ANSIBlueColor",        "ANSIMagentaColor",       "ANSICyanColor",        "ANSIWhiteColor",
    "ANSIBrightBlackColor", "ANSIBrightRedColor",     "ANSIBrightGreenColor", "ANSIBrightYellowColor",
    "ANSIBrightBlueColor",  "ANSIBrightMagentaColor", "ANSIBrightCyanColor",  "ANSIBrightWhiteColor",
};

std::optional<QString> colorOf(const QVariantMap& profile, const char* key)
{
    const QVariant value = profile.value(QString::fromLatin1(key));
    // An absent key gives an invalid QVariant, so missing and mistyped values both leave here.
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    const std::optional<QString> code = ArchivedColor::hexCode(value.toByteArray());
    if (!code)
        return std::nullopt;
    return QLatin1Char('#') + code->toLower();
}

}  // namespace

namespace TerminalProfile {

std::optional<TerminalColorScheme> scheme(const QByteArray& bytes, const QString& fallbackName)
{
    if (bytes.size() > maximumFileSize)
        return std::nullopt;
    const std::optional<QVariant> root = PropertyList::read(bytes);
    if (!root || root->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap profile = root->toMap();
    const TerminalColorScheme& fallback = TerminalColorScheme::classicGreen();
    TerminalColorScheme result;
    const QVariant name = profile.value(QStringLiteral("name"));
    result.name = name.typeId() == QMetaType::QString ? name.toString() : fallbackName;
    result.background = colorOf(profile, "BackgroundColor").value_or(fallback.background);
    result.foreground = colorOf(profile, "TextColor").value_or(fallback.foreground);
    // Must come after the foreground is set, because the cursor falls back to that resolved value.
    result.cursor = colorOf(profile, "CursorColor").value_or(result.foreground);
    for (int i = 0; i < 16; ++i)
        result.ansi.append(colorOf(profile, kAnsiKeys[i]).value_or(fallback.ansi.value(i)));
    return result;
}

std::optional<TerminalColorScheme> imported(const QString& path)
{
    // A pipe or device would hold the reading thread; a profile is a file.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte beyond the limit is enough to detect a larger file: 1048577 bytes read makes scheme
    // refuse it, while exactly 1048576 passes.
    const QByteArray bytes = file.read(maximumFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return scheme(bytes, QFileInfo(path).completeBaseName());
}

}  // namespace TerminalProfile
