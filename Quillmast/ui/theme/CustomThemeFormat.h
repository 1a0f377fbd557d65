#pragma once

#include "Quillmast/ui/theme/ThemeRecord.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// A user's theme as one JSON object: its id and name, sixteen colour codes
// ("backgroundHex" ... "inactiveTabHex"), an optional "alternateRowHex" and
// eight metrics ("rowHeightValue", "usesAlternatingRowsValue",
// "cornerRadiusValue", "borderWidthValue", "showsFileIconsValue",
// "iconSizeValue", "fontSizeValue", "useMonospacedFont"). The form of a file
// in the themes folder.
namespace CustomThemeFormat {

// A theme, or why the text holds none.
struct Decoded
{
    std::optional<ThemeRecord> theme;
    QString problem;
};

// Every key but "alternateRowHex" (which may be missing or null) must be
// there with its JSON kind; one that is not fails the whole theme. Keys of
// other names are ignored. Colour codes read as ColorCodes::colorFromHex
// reads them. The theme has no retro flags and takes the defaults for every
// property the object does not name.
Decoded decode(const QByteArray& json);

// The object decode reads back: colours as their codes, the list font's size
// and family kind as the two font members.
QJsonObject encode(const ThemeRecord& theme);

// The fonts of a user's theme: the list font at that size, the header
// (semibold) and status fonts two smaller but at least 9, all of the
// desktop's fixed-pitch or proportional family.
void setFonts(ThemeRecord& theme, double size, bool monospaced);

// The stored list of a user's themes: a JSON array of such objects. Absent
// for bytes that are no such array or hold an object that does not decode.
std::optional<QList<ThemeRecord>> decodeList(const QByteArray& json);
QByteArray encodeList(const QList<ThemeRecord>& themes);

}  // namespace CustomThemeFormat
