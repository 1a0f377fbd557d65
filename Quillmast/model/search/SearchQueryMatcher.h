#pragma once

#include "Quillmast/model/search/ContentPrefilter.h"

#include <QRegularExpression>
#include <QString>

#include <optional>

struct ExtendedSearchOptions;

// What a search's query matches, built once before a walk: a regular
// expression when asked for (or the query as a whole word), else the query
// as plain text. An invalid expression falls back to plain text.
class SearchQueryMatcher
{
public:
    SearchQueryMatcher(const QString& query, const ExtendedSearchOptions& options);

    // Anywhere in the name; a pattern reads each byte of it that is no
    // UTF-8 as U+FFFD.
    bool matchesName(const QString& name) const;

    // False when no line of text can hold a match, so the lines need no
    // search one by one; a regular expression of the user's always may.
    bool mayMatchIn(const QString& text) const;

    // The first match in text at or after from, as [start, end) code units.
    std::optional<std::pair<qsizetype, qsizetype>> find(const QString& text, qsizetype from) const;

    const QString& query() const { return m_query; }
    // Rules out the files of plain text that cannot hold a match.
    const ContentPrefilter& prefilter() const { return m_prefilter; }

private:
    QString m_query;
    Qt::CaseSensitivity m_case;
    std::optional<QRegularExpression> m_pattern;
    // The pattern is the query as a whole word, which matches in a line
    // exactly where it matches in the text around it.
    bool m_wholeWordPattern = false;
    ContentPrefilter m_prefilter;
};
