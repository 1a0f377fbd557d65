/*
 * Moves terminal colour schemes between three forms: "#rrggbb" text as they are held, 16-bit
 * components for a palette, and JSON for keeping. The built-in list is made once, and the lookups
 * by name or default hand out references into it. Decoding checks only that the keys are there and
 * the types right; the colour strings are parsed later by terminalPalette(), so a scheme can
 * decode well and still give no palette.
 */
#include "Quillmast/model/terminal/TerminalColorScheme.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <ostream>

namespace {

// The ANSI colours are split at every single space, so a doubled space would add an empty entry
// and terminalPalette() would then refuse the scheme.
TerminalColorScheme scheme(const char* name, const char* background, const char* foreground, const char* cursor,
                           const char* ansi)
{
    return {QString::fromLatin1(name), QString::fromLatin1(background), QString::fromLatin1(foreground),
            QString::fromLatin1(cursor), QString::fromLatin1(ansi).split(QLatin1Char(' '))};
}

// The order matters: classicGreen() takes the first entry, and the default follows it. The ANSI
// text of each scheme is two literals the compiler joins, so the first must end in a space;
// without it the eighth and ninth colours would run together and leave 15 entries.
QList<TerminalColorScheme> makeBuiltIns()
{
    return {
        scheme("Classic Green", "#000000", "#00e600", "#00e600",
               "#000000 #cc0000 #00cc00 #cccc00 #3465a4 #cc00cc #00cccc #d3d7cf "
               "#555753 #ef2929 #8ae234 #fce94f #729fcf #ad7fa8 #34e2e2 #eeeeec"),
        scheme("Solarized Dark", "#002b36", "#839496", "#93a1a1",
               "#073642 #dc322f #859900 #b58900 #268bd2 #d33682 #2aa198 #eee8d5 "
               "#002b36 #cb4b16 #586e75 #657b83 #839496 #6c71c4 #93a1a1 #fdf6e3"),
        scheme("Nord", "#2e3440", "#d8dee9", "#d8dee9",
               "#3b4252 #bf616a #a3be8c #ebcb8b #81a1c1 #b48ead #88c0d0 #e5e9f0 "
               "#4c566a #bf616a #a3be8c #ebcb8b #81a1c1 #b48ead #8fbcbb #eceff4"),
        scheme("Dracula", "#282a36", "#f8f8f2", "#f8f8f2",
               "#21222c #ff5555 #50fa7b #f1fa8c #bd93f9 #ff79c6 #8be9fd #f8f8f2 "
               "#6272a4 #ff6e6e #69ff94 #ffffa5 #d6acff #ff92df #a4ffff #ffffff"),
        scheme("Tomorrow Night", "#1d1f21", "#c5c8c6", "#c5c8c6",
               "#1d1f21 #cc6666 #b5bd68 #f0c674 #81a2be #b294bb #8abeb7 #c5c8c6 "
               "#666666 #d54e53 #b9ca4a #e7c547 #7aa6da #c397d8 #70c0b1 #eaeaea"),
        scheme("Gruvbox Dark", "#282828", "#ebdbb2", "#ebdbb2",
               "#282828 #cc241d #98971a #d79921 #458588 #b16286 #689d6a #a89984 "
               "#928374 #fb4934 #b8bb26 #fabd2f #83a598 #d3869b #8ec07c #ebdbb2"),
        scheme("Gruvbox Light", "#fbf1c7", "#3c3836", "#3c3836",
               "#fbf1c7 #cc241d #98971a #d79921 #458588 #b16286 #689d6a #7c6f64 "
               "#928374 #9d0006 #79740e #b57614 #076678 #8f3f71 #427b58 #3c3836"),
        scheme("Monokai", "#272822", "#f8f8f2", "#f8f8f0",
               "#272822 #f92672 #a6e22e #f4bf75 #66d9ef #ae81ff #a1efe4 #f8f8f2 "
               "#75715e #f92672 #a6e22e #f4bf75 #66d9ef #ae81ff #a1efe4 #f9f8f5"),
        scheme("One Half Dark", "#282c34", "#dcdfe4", "#ffffff",
               "#282c34 #e06c75 #98c379 #e5c07b #61afef #c678dd #56b6c2 #dcdfe4 "
               "#5a6374 #e06c75 #98c379 #e5c07b #61afef #c678dd #56b6c2 #dcdfe4"),
        scheme("One Half Light", "#fafafa", "#383a42", "#4f525d",
               "#383a42 #e45649 #50a14f #c18301 #0184bc #a626a4 #0997b3 #fafafa "
               "#4f525d #df6c75 #98c379 #e4c07a #61afef #c577dd #56b5c1 #ffffff"),
        scheme("Solarized Light", "#fdf6e3", "#657b83", "#002b36",
               "#002b36 #dc322f #859900 #b58900 #268bd2 #d33682 #2aa198 #eee8d5 "
               "#073642 #cb4b16 #586e75 #657b83 #839496 #6c71c4 #93a1a1 #fdf6e3"),
        scheme("Tango Dark", "#000000", "#d3d7cf", "#ffffff",
               "#000000 #cc0000 #4e9a06 #c4a000 #3465a4 #75507b #06989a #d3d7cf "
               "#555753 #ef2929 #8ae234 #fce94f #729fcf #ad7fa8 #34e2e2 #eeeeec"),
        scheme("Tango Light", "#ffffff", "#555753", "#000000",
               "#000000 #cc0000 #4e9a06 #c4a000 #3465a4 #75507b #06989a #d3d7cf "
               "#555753 #ef2929 #8ae234 #fce94f #729fcf #ad7fa8 #34e2e2 #eeeeec"),
    };
}

} // namespace

std::optional<TerminalRGB> terminalColor(const QString& hex)
{
    QString text = hex.trimmed();
    if (text.startsWith(QLatin1Char('#')))
        text.remove(0, 1);
    // The length is checked before parsing because toUInt() also takes shorter numbers: "#fff" is
    // refused here instead of being read as 0x000fff.
    if (text.size() != 6)
        return std::nullopt;
    bool ok = false;
    const uint value = text.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    // Multiplying by 257 repeats the byte in both halves of the 16 bits, so 0xff becomes the full
    // 0xffff, which a shift by 8 would miss. "#00e600" gives red 0, green 230 * 257 = 59110
    // (0xe6e6) and blue 0.
    const auto component = [value](int shift) { return uint16_t(((value >> shift) & 0xff) * 257); };
    return TerminalRGB{component(16), component(8), component(0)};
}

const QList<TerminalColorScheme>& TerminalColorScheme::builtIns()
{
    // Built on the first call and kept until the program ends, which is why the lookups below may
    // return references into it.
    static const QList<TerminalColorScheme> schemes = makeBuiltIns();
    return schemes;
}

const TerminalColorScheme& TerminalColorScheme::classicGreen()
{
    return builtIns().front();
}

const TerminalColorScheme& TerminalColorScheme::defaultScheme()
{
    // The fallback of byBuiltInName() and of TerminalConfig::activeScheme() comes from here, so
    // another default is chosen by changing this line alone.
    return classicGreen();
}

const TerminalColorScheme& TerminalColorScheme::byBuiltInName(const QString& name)
{
    // The match is exact and case-sensitive. A miss looks like a hit on the default: "nord" gives
    // Classic Green, and the caller must compare names to tell.
    for (const TerminalColorScheme& candidate : builtIns()) {
        if (candidate.name == name)
            return candidate;
    }
    return defaultScheme();
}

std::optional<std::array<TerminalRGB, 16>> TerminalColorScheme::terminalPalette() const
{
    // fromJson() accepts an array of any length, so the count is checked here, before the loop
    // indexes 0 to 15.
    if (ansi.size() != 16)
        return std::nullopt;
    std::array<TerminalRGB, 16> palette;
    for (int index = 0; index < 16; ++index) {
        const std::optional<TerminalRGB> color = terminalColor(ansi[index]);
        // One entry that does not parse drops the whole palette; callers never get one partly left
        // at black.
        if (!color)
            return std::nullopt;
        palette[size_t(index)] = *color;
    }
    return palette;
}

QJsonObject TerminalColorScheme::toJson() const
{
    // These keys must stay the same as those fromJson() reads, or schemes already stored no longer
    // decode.
    return {{QStringLiteral("name"), name},
            {QStringLiteral("background"), background},
            {QStringLiteral("foreground"), foreground},
            {QStringLiteral("cursor"), cursor},
            {QStringLiteral("ansi"), QJsonArray::fromStringList(ansi)}};
}

std::optional<TerminalColorScheme> TerminalColorScheme::fromJson(const QJsonObject& object)
{
    TerminalColorScheme result;
    // The table points into result, so each text is written straight to its field. A failure
    // midway leaves a half-filled result, which is dropped with the return.
    const std::pair<const char*, QString*> texts[] = {{"name", &result.name},
                                                      {"background", &result.background},
                                                      {"foreground", &result.foreground},
                                                      {"cursor", &result.cursor}};
    for (const auto& [key, field] : texts) {
        // A missing key gives an undefined value, which is no string, so it is refused by the same
        // test as a wrong type. Keys other than the five are ignored.
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isString())
            return std::nullopt;
        *field = value.toString();
    }
    const QJsonValue ansi = object.value(QLatin1String("ansi"));
    if (!ansi.isArray())
        return std::nullopt;
    // Only the type of an entry is checked: an empty array or a text that is no colour passes here
    // and is refused by terminalPalette().
    for (const QJsonValue& entry : ansi.toArray()) {
        if (!entry.isString())
            return std::nullopt;
        result.ansi.append(entry.toString());
    }
    return result;
}

QByteArray TerminalColorScheme::encodeList(const QList<TerminalColorScheme>& schemes)
{
    // The schemes keep their order, and an empty list is written as "[]", which decodeList() reads
    // back as an empty list, not as a failure.
    QJsonArray array;
    for (const TerminalColorScheme& entry : schemes)
        array.append(entry.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<TerminalColorScheme>> TerminalColorScheme::decodeList(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<TerminalColorScheme> schemes;
    for (const QJsonValue& entry : document.array()) {
        // One entry that is no object or lacks a key refuses the whole list, so a caller never
        // takes a shortened list for the complete one.
        if (!entry.isObject())
            return std::nullopt;
        std::optional<TerminalColorScheme> decoded = fromJson(entry.toObject());
        if (!decoded)
            return std::nullopt;
        schemes.append(*decoded);
    }
    return schemes;
}

// GoogleTest finds a function of this name and signature to print a value in a failed check. The
// ANSI colours appear only as a count, as in "Nord (#2e3440 #d8dee9 #d8dee9 16 ANSI)", so schemes
// that differ in those alone print alike.
void PrintTo(const TerminalColorScheme& scheme, std::ostream* os)
{
    *os << scheme.name.toStdString() << " (" << scheme.background.toStdString() << " "
        << scheme.foreground.toStdString() << " " << scheme.cursor.toStdString() << " " << scheme.ansi.size()
        << " ANSI)";
}
