/*
 * Decides once, in the constructor, whether a query is matched as a pattern or as plain text, and
 * answers all later questions from that choice. An empty m_pattern means plain text throughout. A
 * caller can use the prefilter and mayMatchIn to skip whole files or texts, then call find for
 * exact positions.
 */
#include "Quillmast/model/search/SearchQueryMatcher.h"

#include "Quillmast/model/search/ExtendedSearchOptions.h"
#include "TessalCore/core/PathCodec.h"

SearchQueryMatcher::SearchQueryMatcher(const QString& query, const ExtendedSearchOptions& options)
    : m_query(query)
    , m_case(options.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive)
    , m_prefilter(query, options.caseSensitive, false)
{
    if (!options.useRegex && !options.wholeWord)
        return;
    // Escaping keeps the query literal: "a.c" becomes \ba\.c\b, so its dot matches only a dot.
    const QString source = options.useRegex
        ? query
        : QStringLiteral("\\b") + QRegularExpression::escape(query) + QStringLiteral("\\b");
    QRegularExpression pattern(source,
                               options.caseSensitive ? QRegularExpression::NoPatternOption
                                                     : QRegularExpression::CaseInsensitiveOption);
    // An invalid pattern leaves m_pattern empty and keeps the plain-text prefilter from the
    // initialiser list, so the two still agree.
    if (pattern.isValid()) {
        m_pattern = std::move(pattern);
        m_wholeWordPattern = !options.useRegex;
        // A whole word still holds the query as text; an expression need not.
        if (options.useRegex)
            m_prefilter = ContentPrefilter(query, options.caseSensitive, true);
    }
}

bool SearchQueryMatcher::mayMatchIn(const QString& text) const
{
    if (!m_pattern)
        return text.contains(m_query, m_case);
    // The user's expression may match a line but not the whole text: "^b" finds nothing in "a",
    // newline, "b", as ^ matches only at the start of the text here.
    return !m_wholeWordPattern || m_pattern->match(text).hasMatch();
}

bool SearchQueryMatcher::matchesName(const QString& name) const
{
    if (m_pattern)
        // A byte that is no UTF-8 is a lone surrogate in the name, which no
        // pattern matches: each counts as U+FFFD, as the name is shown.
        return m_pattern->match(PathCodec::displayText(name)).hasMatch();
    return name.contains(m_query, m_case);
}

// Plain "ab" in "xxab" from 0 gives [2, 4). An expression such as "a*" can match nothing, giving
// start equal to end, so a caller that loops must step forward itself.
std::optional<std::pair<qsizetype, qsizetype>> SearchQueryMatcher::find(const QString& text,
                                                                        qsizetype from) const
{
    if (m_pattern) {
        const QRegularExpressionMatch match = m_pattern->match(text, from);
        if (!match.hasMatch())
            return std::nullopt;
        return std::pair(match.capturedStart(), match.capturedEnd());
    }
    const qsizetype at = text.indexOf(m_query, from, m_case);
    if (at < 0)
        return std::nullopt;
    return std::pair(at, at + m_query.size());
}
