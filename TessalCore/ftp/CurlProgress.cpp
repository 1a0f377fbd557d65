/*
 * Reads progress percentages from curl's output as fractions up to 1.0. No state is kept between
 * chunks, and one that is not valid UTF-8 yields no values.
 */
#include "TessalCore/ftp/CurlProgress.h"

#include "TessalCore/core/StrictUtf8.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>

namespace CurlProgress {

QList<double> fractions(const QByteArray& chunk)
{
    const std::optional<QString> text = decodeStrictUtf8(chunk);
    if (!text)
        return {};
    static const QRegularExpression percentage(QStringLiteral("(\\d+\\.?\\d*)%"));
    static const QRegularExpression breaks(QStringLiteral("[\r\n]"));
    QList<double> values;
    // Carriage returns split too, as curl redraws its bar in place; "45.2%" gives 0.452, and only
    // the first percentage of a piece counts.
    for (const QString& piece : text->split(breaks)) {
        const QRegularExpressionMatch match = percentage.match(piece);
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const double number = match.captured(1).toDouble(&ok);
        if (ok)
            values.append(std::min(1.0, number / 100.0));
    }
    return values;
}

}  // namespace CurlProgress
