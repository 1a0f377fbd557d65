/*
 * Splits typed mount options at commas and trims horizontal space from the pieces.
 */
#include "TessalCore/mount/MountOptionWords.h"

namespace {

bool isHorizontalSpace(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

}  // namespace

QStringList MountOptionWords::split(const std::optional<QString>& text)
{
    QStringList words;
    if (!text)
        return words;
    // Empty pieces are dropped before trimming, so "ro,, ,rw" gives "ro", "" and "rw".
    for (const QString& piece : text->split(QLatin1Char(','), Qt::SkipEmptyParts))
        words << trimmed(piece);
    return words;
}

QString MountOptionWords::trimmed(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isHorizontalSpace(text.at(start)))
        ++start;
    // The bound end > start stops a text of blanks at an empty result.
    while (end > start && isHorizontalSpace(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}
