/*
 * Wildcards and a leading dash are wrapped as one-character bracket sets, which the tools match
 * literally.
 */
#include "TessalCore/archive/InfoZip.h"

namespace InfoZip {

QString literal(const QString& path)
{
    QString result;
    result.reserve(path.size() + 8);
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar character = path.at(i);
        // "-a[1].zip" becomes "[-]a[[]1].zip"; the closing bracket stays bare, as its opener no
        // longer starts a set.
        const bool wildcard
            = character == QLatin1Char('[') || character == QLatin1Char('*') || character == QLatin1Char('?');
        const bool option = i == 0 && character == QLatin1Char('-');
        if (wildcard || option)
            result += QLatin1Char('[') + character + QLatin1Char(']');
        else
            result += character;
    }
    return result;
}

}  // namespace InfoZip
