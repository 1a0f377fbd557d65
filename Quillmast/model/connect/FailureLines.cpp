/*
 * Splits a failure message into a headline and its full text.
 */
#include "Quillmast/model/connect/FailureLines.h"

#include <QStringList>

FailureLines FailureLines::of(const QString& message)
{
    const QString whole = message.trimmed();
    FailureLines lines;
    for (const QString& text : whole.split(QLatin1Char('\n'))) {
        lines.line = text.trimmed();
        if (!lines.line.isEmpty())
            break;
    }
    // Both sides are trimmed, so " Refused " has no details.
    if (lines.line != whole)
        lines.details = whole;
    return lines;
}
