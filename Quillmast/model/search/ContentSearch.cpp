/*
 * Collects the places where a query matches in a text, each with a snippet, a line and a column.
 * searchContent first asks the matcher whether the text can match at all, then splits it into
 * lines and passes the non-empty ones to searchLine, which asks the matcher for one match after
 * another. matchIn turns a match's code unit range into characters through LineCharacters. The
 * vector of matches is shared along the way, and its size decides when the scan ends.
 */
#include "Quillmast/model/search/ContentSearch.h"

#include "Quillmast/model/search/LineBreaks.h"

#include "Quillmast/model/search/SearchQueryMatcher.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

constexpr int kHitContextCharacters = 30;
constexpr std::size_t kMatchLimit = 10;

// The character boundaries of a line, so that columns and contexts count
// user-perceived characters, not code units.
class LineCharacters
{
public:
    explicit LineCharacters(QStringView line)
    {
        const bool simple
            = std::all_of(line.cbegin(), line.cend(), [](QChar c) { return c.unicode() < 0x300; });
        if (simple) {
            m_simpleSize = line.size();
            return;
        }
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line.data(), int(line.size()));
        for (qsizetype at = 0; at != -1; at = finder.toNextBoundary())
            m_boundaries.push_back(at);
    }

    // The index of the character that holds code unit position at.
    qsizetype characterAt(qsizetype at) const
    {
        if (m_boundaries.empty())
            return at;
        return qsizetype(std::upper_bound(m_boundaries.cbegin(), m_boundaries.cend(), at)
                         - m_boundaries.cbegin())
            - 1;
    }

    // The code unit position of character index, clamped to the line.
    qsizetype position(qsizetype character) const
    {
        if (m_boundaries.empty())
            return std::clamp<qsizetype>(character, 0, m_simpleSize);
        return m_boundaries[std::size_t(
            std::clamp<qsizetype>(character, 0, qsizetype(m_boundaries.size()) - 1))];
    }

    qsizetype count() const
    {
        return m_boundaries.empty() ? m_simpleSize : qsizetype(m_boundaries.size()) - 1;
    }

private:
    qsizetype m_simpleSize = 0;
    // Empty for a simple line, where a code unit position is itself the character index. Otherwise
    // it also holds the line's end, so it has one element more than the line has characters.
    std::vector<qsizetype> m_boundaries;
};

ContentMatch matchIn(QStringView line, const LineCharacters& characters, qsizetype start, qsizetype end,
                     qint64 lineNumber)
{
    const qsizetype first = characters.characterAt(start);
    // An end inside a character takes in that whole character: with boundaries 0, 2, 3 an end of 1
    // gives 0 + 1, and an end of 2, already on a boundary, gives 1 + 0.
    const qsizetype pastLast
        = characters.characterAt(end) + (end > characters.position(characters.characterAt(end)));
    const qsizetype contextFirst = std::max<qsizetype>(0, first - kHitContextCharacters);
    const qsizetype contextEnd = std::min(characters.count(), pastLast + kHitContextCharacters);
    const qsizetype from = characters.position(contextFirst);
    const qsizetype to = characters.position(contextEnd);
    QString context = line.sliced(from, to - from).toString();
    if (contextFirst > 0)
        context.prepend(QStringLiteral("..."));
    if (contextEnd < characters.count())
        context.append(QStringLiteral("..."));
    return ContentMatch{context.trimmed(), lineNumber, qint64(first) + 1};
}

void searchLine(QStringView line, qint64 lineNumber, const SearchQueryMatcher& matcher,
                std::vector<ContentMatch>& matches)
{
    const QString text = line.toString();
    std::optional<LineCharacters> characters;
    qsizetype from = 0;
    while (from <= text.size()) {
        const auto found = matcher.find(text, from);
        // A range outside the rest of the line ends the scan, since matchIn slices by it and from
        // must not move backwards.
        if (!found || found->first < from || found->second > text.size())
            return;
        // Built at the first match, so a line without one costs no boundary scan.
        if (!characters)
            characters.emplace(line);
        matches.push_back(matchIn(line, *characters, found->first, found->second, lineNumber));
        // An empty match must still move the scan on.
        from = found->second > found->first ? found->second : found->second + 1;
    }
}

}  // namespace

namespace ContentSearch {

std::vector<ContentMatch> searchContent(const QString& text, const SearchQueryMatcher& matcher)
{
    std::vector<ContentMatch> matches;
    if (!matcher.mayMatchIn(text))
        return matches;
    qint64 lineNumber = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text[i]))
            continue;
        ++lineNumber;
        // Checked between lines only: with 9 matches collected, a line holding 5 more brings the
        // result to 14.
        if (matches.size() >= kMatchLimit)
            break;
        // An empty line is counted but not searched, so a pattern that can match nothing reports
        // no hit there.
        if (i > start)
            searchLine(QStringView(text).sliced(start, i - start), lineNumber, matcher, matches);
        start = i + 1;
    }
    return matches;
}

}  // namespace ContentSearch
