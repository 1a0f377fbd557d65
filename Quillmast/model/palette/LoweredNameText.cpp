/*
 * Joins lowered names into runs of text and finds the names that hold a query by searching each
 * run as a whole. The constructor cuts the entries into runs, and makeRun picks bytes or UTF-16
 * for each. A query goes through the runs in order; searchRun turns a text position back into an
 * entry index through the run's table of starts.
 */
#include "Quillmast/model/palette/LoweredNameText.h"

#include <QStringMatcher>

#include <algorithm>
#include <cstring>

namespace {

// Names per run: small enough that a run stays in the cache while a query
// scans it.
constexpr size_t kNamesPerRun = 1024;

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

}  // namespace

// Rounds up: 2500 entries make 3 runs, the last one from entry 2048 to 2499.
LoweredNameText::LoweredNameText(const std::vector<TreeEntry>& entries)
{
    m_runs.reserve((entries.size() + kNamesPerRun - 1) / kNamesPerRun);
    for (size_t first = 0; first < entries.size(); first += kNamesPerRun)
        m_runs.push_back(makeRun(entries, first, std::min(entries.size(), first + kNamesPerRun)));
}

// Names are lowered before anything is measured, since lowering can change a name's length and
// whether it is ASCII. "Ab" and "c" become "ab/c/" with starts 0, 3 and 5; the closing 5 gives
// searchRun a place to go on from after the last name.
LoweredNameText::Run LoweredNameText::makeRun(const std::vector<TreeEntry>& entries, size_t first, size_t end)
{
    Run run;
    run.firstEntry = first;
    std::vector<QString> lowered;
    lowered.reserve(end - first);
    bool narrow = true;
    for (size_t i = first; i < end; ++i) {
        lowered.push_back(entries[i].name.toLower());
        narrow = narrow && isAscii(lowered.back());
    }
    qsizetype length = 0;
    for (const QString& name : lowered) {
        run.starts.push_back(length);
        length += name.size() + 1;
    }
    run.starts.push_back(length);
    run.isNarrow = narrow;
    if (narrow) {
        run.narrow.reserve(length);
        for (const QString& name : lowered)
            run.narrow.append(name.toLatin1()).append('/');
    } else {
        run.wide.reserve(length);
        for (const QString& name : lowered)
            run.wide.append(name).append(QLatin1Char('/'));
    }
    return run;
}

// find(from) answers where the query next occurs in the run's text at or
// after from, or -1.
template <typename Find> bool LoweredNameText::searchRun(const Run& run, Find find, const Found& found)
{
    size_t name = 0;
    // The name holding a match is the one before the first start beyond it: with starts 0, 3, 5 a
    // match at 1 belongs to name 0, and the search goes on from 3. After the last name find starts
    // at the end of the text, where a query that is not empty finds nothing, so the loop ends.
    for (qsizetype at = find(0); at >= 0; at = find(run.starts[++name])) {
        // The first match in a name decides.
        const auto next = std::upper_bound(run.starts.begin() + qsizetype(name), run.starts.end(), at);
        name = size_t(next - run.starts.begin()) - 1;
        if (!found(run.firstEntry + name, at == run.starts[name]))
            return false;
    }
    return true;
}

void LoweredNameText::search(const QString& query, const Found& found) const
{
    // An empty query would match even at the end of a run, and searchRun would step past its
    // starts.
    if (query.isEmpty())
        return;
    const bool asciiQuery = isAscii(query);
    const QByteArray narrowQuery = asciiQuery ? query.toLatin1() : QByteArray();
    // Prepared once for the whole text.
    const QStringMatcher matcher(query);
    for (const Run& run : m_runs) {
        bool goingOn = true;
        if (run.isNarrow) {
            // A query that is not ASCII cannot occur in ASCII text.
            if (!asciiQuery)
                continue;
            goingOn = searchRun(
                run,
                [&](qsizetype from) -> qsizetype {
                    const void* at = ::memmem(run.narrow.constData() + from, size_t(run.narrow.size() - from),
                                              narrowQuery.constData(), size_t(narrowQuery.size()));
                    return at ? static_cast<const char*>(at) - run.narrow.constData() : -1;
                },
                found);
        } else {
            goingOn = searchRun(
                run, [&](qsizetype from) { return matcher.indexIn(run.wide, from); }, found);
        }
        if (!goingOn)
            return;
    }
}
