/*
 * Converts a colour label to its stored text, back again, and to a display name; toRaw holds the
 * spellings, and the other two conversions are derived from it.
 */
#include "Quillmast/model/connections/ConnectionColorLabel.h"

namespace connection_color_label {

QString toRaw(ConnectionColorLabel label)
{
    switch (label) {
    case ConnectionColorLabel::red: return QStringLiteral("red");
    case ConnectionColorLabel::orange: return QStringLiteral("orange");
    case ConnectionColorLabel::yellow: return QStringLiteral("yellow");
    case ConnectionColorLabel::green: return QStringLiteral("green");
    case ConnectionColorLabel::blue: return QStringLiteral("blue");
    case ConnectionColorLabel::purple: return QStringLiteral("purple");
    case ConnectionColorLabel::gray: return QStringLiteral("gray");
    }
    Q_UNREACHABLE();
}

std::optional<ConnectionColorLabel> fromRaw(const QString& raw)
{
    // Matching is exact, so "Red" gives none while "red" is found. A label left out of allCases
    // could be written but not read back.
    for (ConnectionColorLabel label : allCases()) {
        if (toRaw(label) == raw)
            return label;
    }
    return std::nullopt;
}

QString displayName(ConnectionColorLabel label)
{
    QString name = toRaw(label);
    // No raw text is empty, so the first character exists: "gray" becomes "Gray".
    name[0] = name.at(0).toUpper();
    return name;
}

const QList<ConnectionColorLabel>& allCases()
{
    static const QList<ConnectionColorLabel> kAll = {
        ConnectionColorLabel::red,   ConnectionColorLabel::orange, ConnectionColorLabel::yellow,
        ConnectionColorLabel::green, ConnectionColorLabel::blue,   ConnectionColorLabel::purple,
        ConnectionColorLabel::gray,
    };
    return kAll;
}

}  // namespace connection_color_label
