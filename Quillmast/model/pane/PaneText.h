#pragma once

#include <QString>

// Cuts spaces and tabs, and nothing else, from both ends, as the pane's
// settings and pattern texts are trimmed.
inline QString trimmedOfSpacesAndTabs(const QString& text)
{
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// The form names and typed text are matched in, case-insensitively: one
// composition (a name stored decomposed still matches "ré" typed composed),
// then case folding.
inline QString foldedForMatching(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C).toCaseFolded();
}
