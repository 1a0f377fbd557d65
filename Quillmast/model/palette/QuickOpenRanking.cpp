/*
 * Turns typed text and a list of palette entries into a filtered, ordered list. The text goes
 * through normalizedQuery first; rank then lowercases each entry's title and subtitle, keeps the
 * entries fuzzyMatch accepts and sorts them by matchScore. The query is not lowercased again on
 * the way, so one with capitals would miss. No state is kept between calls.
 */
#include "Quillmast/model/palette/QuickOpenRanking.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

}  // namespace

QString QuickOpenRanking::normalizedQuery(const QString& typed)
{
    const QString lower = typed.toLower();
    qsizetype first = 0;
    qsizetype last = lower.size();
    while (first < last && isBlank(lower.at(first)))
        ++first;
    while (last > first && isBlank(lower.at(last - 1)))
        --last;
    return lower.mid(first, last - first);
}

// Walks user-perceived characters, so an accented letter typed as one
// grapheme must appear whole in the text.
bool QuickOpenRanking::fuzzyMatch(QStringView query, QStringView text)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, query.data(), int(query.size()));
    qsizetype from = 0;
    qsizetype start = 0;
    // toNextBoundary returns -1 past the last character, so an empty query skips the loop and
    // matches.
    for (qsizetype end = graphemes.toNextBoundary(); end > 0; end = graphemes.toNextBoundary()) {
        const QStringView character = query.mid(start, end - start);
        const qsizetype found = text.indexOf(character, from);
        if (found < 0)
            return false;
        // Searching on from behind the match keeps the order and makes repeats count: "ll" matches
        // "hello" but not "helo".
        from = found + character.size();
        start = end;
    }
    return true;
}

int QuickOpenRanking::matchScore(const QString& query, const QuickOpenItem& item)
{
    const QString title = item.title.toLower();
    int score = 0;
    if (title.startsWith(query))
        score = 100;
    else if (title.contains(query))
        score = 50;
    else if (item.subtitle.toLower().startsWith(query))
        score = 25;
    // The type bonus is smaller than the gap between any two tiers, so it reorders entries only
    // within one: a command containing the query gets 60, still below a file starting with it at
    // 100.
    if (item.type == QuickOpenItem::Type::command)
        score += 10;
    else if (item.type == QuickOpenItem::Type::bookmark)
        score += 5;
    return score;
}

QList<QuickOpenItem> QuickOpenRanking::rank(const QList<QuickOpenItem>& items, const QString& query)
{
    if (query.isEmpty())
        return items;
    struct Scored
    {
        int score;
        // Points into the caller's list, so sorting moves small records and just the matches are
        // copied.
        const QuickOpenItem* item;
    };
    std::vector<Scored> matches;
    for (const QuickOpenItem& item : items) {
        const QString text = (item.title + QLatin1Char(' ') + item.subtitle).toLower();
        if (fuzzyMatch(query, text))
            matches.push_back({matchScore(query, item), &item});
    }
    std::stable_sort(matches.begin(), matches.end(),
                     [](const Scored& a, const Scored& b) { return a.score > b.score; });
    QList<QuickOpenItem> ranked;
    ranked.reserve(qsizetype(matches.size()));
    for (const Scored& match : matches)
        ranked.append(*match.item);
    return ranked;
}
