#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>

// A colour of the terminal view's palette: three 16-bit components.
struct TerminalRGB
{
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
    bool operator==(const TerminalRGB&) const = default;
};

// "#rrggbb" after trimming, "#" optional; exactly six hexadecimal digits.
std::optional<TerminalRGB> terminalColor(const QString& hex);

// The terminal's colours: background, text, caret and the 16 ANSI colours,
// each a colour string "#rrggbb".
struct TerminalColorScheme
{
    QString name;
    QString background;
    QString foreground;
    QString cursor;
    QStringList ansi;

    bool operator==(const TerminalColorScheme&) const = default;

    static const QList<TerminalColorScheme>& builtIns();
    static const TerminalColorScheme& defaultScheme();
    static const TerminalColorScheme& classicGreen();
    static const TerminalColorScheme& byBuiltInName(const QString& name);

    // The 16 colours, or nothing when any entry is refused or there are not 16.
    std::optional<std::array<TerminalRGB, 16>> terminalPalette() const;

    QJsonObject toJson() const;
    // Nothing when one of the five keys is missing or of the wrong type.
    static std::optional<TerminalColorScheme> fromJson(const QJsonObject& object);
    static QByteArray encodeList(const QList<TerminalColorScheme>& schemes);
    // Nothing unless the data is a JSON array of complete schemes.
    static std::optional<QList<TerminalColorScheme>> decodeList(const QByteArray& data);
};

void PrintTo(const TerminalColorScheme& scheme, std::ostream* os);
