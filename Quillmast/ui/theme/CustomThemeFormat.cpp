/*
 * Translates user themes to and from JSON, one at a time or as an array. Decoding reads all
 * members through an ObjectReader, which holds on to the first problem, and only then decides
 * between a record and an error message. Encoding writes each key that decoding requires, with
 * colours as hexadecimal codes. Colours go through one shared key table in both directions, and
 * the fonts are rebuilt from a size and a fixed-pitch flag.
 */
#include "Quillmast/ui/theme/CustomThemeFormat.h"

#include "Quillmast/ui/theme/ColorCodes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

// Pairs a JSON key with the record's colour that is stored under it.
struct ColorKey
{
    const char* key;
    ThemeColor ThemeRecord::*member;
};

// These keys are the stored format, and all are required: after renaming one, themes already saved
// fail to decode with a missing key. The order only decides which problem is reported first.
constexpr ColorKey colorKeys[] = {
    {"backgroundHex", &ThemeRecord::background},
    {"foregroundHex", &ThemeRecord::foreground},
    {"selectionHex", &ThemeRecord::selection},
    {"cursorHex", &ThemeRecord::cursor},
    {"selectedTextHex", &ThemeRecord::selectedText},
    {"directoryHex", &ThemeRecord::directory},
    {"executableHex", &ThemeRecord::executable},
    {"symlinkHex", &ThemeRecord::symlink},
    {"hiddenFileHex", &ThemeRecord::hiddenFile},
    {"headerHex", &ThemeRecord::header},
    {"headerBackgroundHex", &ThemeRecord::headerBackground},
    {"borderHex", &ThemeRecord::border},
    {"statusBarBackgroundHex", &ThemeRecord::statusBarBackground},
    {"statusBarForegroundHex", &ThemeRecord::statusBarForeground},
    {"activeTabHex", &ThemeRecord::activeTab},
    {"inactiveTabHex", &ThemeRecord::inactiveTab},
};

// Reads the members of one object; the first missing or mistyped member
// is remembered as the problem and every later read is skipped.
class ObjectReader
{
public:
    explicit ObjectReader(QJsonObject object)
        : m_object(std::move(object))
    {
    }

    // After a problem these readers still return a value, a default one, so the caller must check
    // problem() before using any result.
    QString text(const char* key) { return take(key, QJsonValue::String).toString(); }
    double number(const char* key) { return take(key, QJsonValue::Double).toDouble(); }
    bool boolean(const char* key) { return take(key, QJsonValue::Bool).toBool(); }

    // Absent and null both mean no value, but any other type than a string is a problem like in
    // the required members.
    std::optional<QString> optionalText(const char* key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        return take(key, QJsonValue::String).toString();
    }

    const QString& problem() const { return m_problem; }

private:
    QJsonValue take(const char* key, QJsonValue::Type type)
    {
        // Keeps the first message from being overwritten by a later one.
        if (!m_problem.isEmpty())
            return {};
        const QJsonValue value = m_object.value(QLatin1String(key));
        // An explicit null is not undefined, so for a required key it is reported as the wrong
        // type, not as missing.
        if (value.isUndefined())
            m_problem = QStringLiteral("the key \"%1\" is missing").arg(QLatin1String(key));
        else if (value.type() != type)
            m_problem
                = QStringLiteral("the key \"%1\" has a value of the wrong type").arg(QLatin1String(key));
        return value;
    }

    QJsonObject m_object;
    QString m_problem;
};

// The choice can be read back from the chain's family, which is how encode() recovers the flag.
FontChain customFont(bool monospaced, double size, QFont::Weight weight)
{
    return monospaced ? FontChain::monospaced(size, weight) : FontChain::system(size, weight);
}

// Keys it does not ask for are ignored. Fields of the record without a key keep their defaults.
CustomThemeFormat::Decoded decodeObject(const QJsonObject& object)
{
    ObjectReader reader(object);
    ThemeRecord theme;
    theme.id = reader.text("id");
    theme.name = reader.text("name");
    for (const ColorKey& color : colorKeys)
        theme.*color.member = ColorCodes::colorFromHex(reader.text(color.key));
    if (const std::optional<QString> alternate = reader.optionalText("alternateRowHex"))
        theme.alternateRow = ColorCodes::colorFromHex(*alternate);
    theme.rowHeight = reader.number("rowHeightValue");
    theme.usesAlternatingRows = reader.boolean("usesAlternatingRowsValue");
    theme.cornerRadius = reader.number("cornerRadiusValue");
    theme.borderWidth = reader.number("borderWidthValue");
    theme.showsFileIcons = reader.boolean("showsFileIconsValue");
    // Bounded so that no code of a file can overflow the icon's integer size.
    const int iconSize = int(std::lround(std::clamp(reader.number("iconSizeValue"), 0.0, 1024.0)));
    theme.iconSize = QSize(iconSize, iconSize);
    const double fontSize = reader.number("fontSizeValue");
    const bool monospaced = reader.boolean("useMonospacedFont");
    // One check after the last read covers them all; the half-filled record is dropped.
    if (!reader.problem().isEmpty())
        return {std::nullopt, reader.problem()};

    CustomThemeFormat::setFonts(theme, fontSize, monospaced);
    theme.isCustom = true;
    return {std::move(theme), QString()};
}

}  // namespace

namespace CustomThemeFormat {

// Sets three fonts from one size: 13 gives 11 for the header and status texts, while 10 gives 9
// instead of 8. Below 9 the small texts are larger than the list font. Used for new and for
// decoded themes, so both get the same fonts.
void setFonts(ThemeRecord& theme, double size, bool monospaced)
{
    // The smaller texts stay legible however small the list font is.
    const double smallSize = std::max(size - 2, 9.0);
    theme.font = customFont(monospaced, size, QFont::Normal);
    theme.headerFont = customFont(monospaced, smallSize, QFont::DemiBold);
    theme.statusFont = customFont(monospaced, smallSize, QFont::Normal);
}

Decoded decode(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // Has to come before the object test, since a failed parse leaves an empty document that would
    // be reported as not being an object.
    if (parseError.error != QJsonParseError::NoError)
        return {std::nullopt,
                QStringLiteral("not JSON (%1 at offset %2)")
                    .arg(parseError.errorString())
                    .arg(parseError.offset)};
    if (!document.isObject())
        return {std::nullopt, QStringLiteral("not a JSON object")};
    return decodeObject(document.object());
}

QJsonObject encode(const ThemeRecord& theme)
{
    QJsonObject object{{QStringLiteral("id"), theme.id}, {QStringLiteral("name"), theme.name}};
    // Resolved in the palette of this moment, so a colour that depends on the palette is stored as
    // it looks now.
    for (const ColorKey& color : colorKeys)
        object.insert(QLatin1String(color.key), ColorCodes::hexString((theme.*color.member).resolve()));
    // The key is left out when there is no colour, which decoding reads back as none.
    if (theme.alternateRow)
        object.insert(QStringLiteral("alternateRowHex"),
                      ColorCodes::hexString(theme.alternateRow->resolve()));
    object.insert(QStringLiteral("rowHeightValue"), theme.rowHeight);
    object.insert(QStringLiteral("usesAlternatingRowsValue"), theme.usesAlternatingRows);
    object.insert(QStringLiteral("cornerRadiusValue"), theme.cornerRadius);
    object.insert(QStringLiteral("borderWidthValue"), theme.borderWidth);
    object.insert(QStringLiteral("showsFileIconsValue"), theme.showsFileIcons);
    // An empty icon size is written as -1, and decoding clamps that to 0.
    object.insert(QStringLiteral("iconSizeValue"), theme.iconSize.width());
    // Only the list font's size is stored; setFonts() derives the other two again.
    object.insert(QStringLiteral("fontSizeValue"), theme.font.size);
    object.insert(QStringLiteral("useMonospacedFont"),
                  theme.font.family == FontChain::SystemFamily::monospaced);
    return object;
}

// All or nothing: one bad element discards the whole list, and its message is not passed on. An
// empty array gives an empty list, which callers can tell from the null of a failure.
std::optional<QList<ThemeRecord>> decodeList(const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // Also catches text that is not JSON, because the document is then empty.
    if (!document.isArray())
        return std::nullopt;
    QList<ThemeRecord> themes;
    for (const QJsonValue& value : document.array()) {
        // An element that is no object converts to an empty one and fails on its missing id.
        Decoded decoded = decodeObject(value.toObject());
        if (!decoded.theme)
            return std::nullopt;
        themes.append(std::move(*decoded.theme));
    }
    return themes;
}

// Keeps the order of the list; an empty list becomes "[]", which decodeList() accepts.
QByteArray encodeList(const QList<ThemeRecord>& themes)
{
    QJsonArray array;
    for (const ThemeRecord& theme : themes)
        array.append(encode(theme));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

}  // namespace CustomThemeFormat
