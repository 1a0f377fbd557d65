#pragma once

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

    // Anywhere in the name.
    bool matchesName(const QString& name) const;

    // The first match in text at or after from, as [start, end) code units.
    std::optional<std::pair<qsizetype, qsizetype>> find(const QString& text, qsizetype from) const;

    const QString& query() const { return m_query; }

private:
    QString m_query;
    Qt::CaseSensitivity m_case;
    std::optional<QRegularExpression> m_pattern;
};
