/*
 * Moves two indexes inward past spaces and tabs; each bounds test comes before its read, so empty
 * or all-blank text ends as an empty string.
 */
#include "Quillmast/model/connections/TrimmedBlanks.h"

QString trimmedBlanks(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}
