/*
 * Finds the first line of a text that holds a query and cuts a short snippet around the
 * occurrence. firstLine splits the text at line breaks and hands the matching line to context,
 * which looks up the position again. Qt counts positions in UTF-16 code units, so context maps
 * them to characters through a table of start positions, does its arithmetic there and maps back
 * before slicing; no cut then splits a character.
 */
#include "Quillmast/model/search/ArchiveTextMatch.h"

#include "Quillmast/model/search/LineBreaks.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

namespace {

constexpr qsizetype kContextCharacters = 20;
constexpr qsizetype kLeadCharacters = 60;

Qt::CaseSensitivity sensitivity(bool caseSensitive)
{
    return caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

// The code unit position at which each character of text starts, and the
// text's end.
std::vector<qsizetype> characterStarts(QStringView text)
{
    std::vector<qsizetype> starts;
    // Below U+0300, where the combining marks begin, each code unit is taken as a character of its
    // own and the costlier boundary finder is skipped.
    const bool simple = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x300; });
    if (simple) {
        for (qsizetype at = 0; at <= text.size(); ++at)
            starts.push_back(at);
        return starts;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), int(text.size()));
    for (qsizetype at = 0; at != -1; at = finder.toNextBoundary())
        starts.push_back(at);
    return starts;
}

// The index of the character holding code unit position at.
qsizetype characterAt(const std::vector<qsizetype>& starts, qsizetype at)
{
    // upper_bound gives the first start beyond at, so the one before it is wanted: with starts 0,
    // 1, 3 and at 2 the result is 1.
    return qsizetype(std::upper_bound(starts.cbegin(), starts.cend(), at) - starts.cbegin()) - 1;
}

}  // namespace

namespace ArchiveTextMatch {

QString context(const QString& line, const QString& query, bool caseSensitive)
{
    const std::vector<qsizetype> starts = characterStarts(line);
    const qsizetype characters = qsizetype(starts.size()) - 1;
    const qsizetype at = line.indexOf(query, 0, sensitivity(caseSensitive));
    if (at < 0)
        return line.first(starts[std::size_t(std::min(kLeadCharacters, characters))]);
    const qsizetype before = characterAt(starts, at);
    const qsizetype queryCharacters = qsizetype(characterStarts(query).size()) - 1;
    const qsizetype first = std::max<qsizetype>(0, before - kContextCharacters);
    // A 5-character query at character 50 of a 100-character line gives first 30 and end 75, so
    // both sides get dots.
    const qsizetype end = std::min(characters, before + queryCharacters + kContextCharacters);
    const qsizetype from = starts[std::size_t(first)];
    QString snippet = line.sliced(from, starts[std::size_t(end)] - from);
    if (first > 0)
        snippet.prepend(QStringLiteral("..."));
    if (end < characters)
        snippet.append(QStringLiteral("..."));
    return snippet.trimmed();
}

std::optional<LineMatch> firstLine(const QString& text, const QString& query, bool caseSensitive)
{
    qint64 lineNumber = 0;
    qsizetype start = 0;
    // i also takes the value text.size(), which closes a last line that has no line break.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text[i]))
            continue;
        ++lineNumber;
        const QStringView line = QStringView(text).sliced(start, i - start);
        if (line.contains(query, sensitivity(caseSensitive)))
            return LineMatch{lineNumber, context(line.toString(), query, caseSensitive)};
        start = i + 1;
    }
    return std::nullopt;
}

}  // namespace ArchiveTextMatch
