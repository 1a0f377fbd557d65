/*
 * Turns names into text that can be put in a dialog or a row. Escaping runs first on the whole
 * name, then each remaining hidden character is replaced by its code; the other forms build on
 * that result.
 */
#include "Quillmast/model/alerts/DisplayName.h"

#include "TessalCore/core/PathCodec.h"

#include <QRegularExpression>

namespace {

bool isHidden(char16_t unit)
{
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || (unit >= 0x202A && unit <= 0x202E)
        || (unit >= 0x2066 && unit <= 0x2069) || unit == 0x200E || unit == 0x200F || unit == 0x061C
        || unit == 0x2028 || unit == 0x2029;
}

}  // namespace

QString DisplayName::shown(const QString& name)
{
    const QString text = PathCodec::escapedText(name);
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (!isHidden(unit))
            out.append(c);
        else if (unit <= 0xFF)
            out.append(QString::asprintf("\\x%02X", unsigned(unit)));
        else
            out.append(QString::asprintf("\\u%04X", unsigned(unit)));
    }
    return out;
}

QString DisplayName::quoted(const QString& name)
{
    return QLatin1Char('"') + shown(name) + QLatin1Char('"');
}

QString DisplayName::shownOnOneLine(const QString& name)
{
    static const QRegularExpression lineBreak(
        QStringLiteral("[\\n\\x{000B}\\f\\r\\x{0085}\\x{2028}\\x{2029}]"));
    QString joined = name;
    // Line breaks must go first: shown() would turn them into visible codes that the pattern no
    // longer matches.
    return shown(joined.replace(lineBreak, QStringLiteral(" ")));
}
