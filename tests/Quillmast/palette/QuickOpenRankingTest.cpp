/*
 * Pins down how the palette matches, scores and orders entries for a typed query. A query is first
 * normalized, then an entry must hold its characters in order, and the score depends on where the
 * query sits and on the entry's type. Two tables cover matching and scoring one case at a time,
 * and the plain tests cover the order of whole lists.
 */
#include "Quillmast/model/palette/QuickOpenRanking.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using Type = QuickOpenItem::Type;

QuickOpenItem entry(const char* id, Type type, const char* title, const char* subtitle = "")
{
    QuickOpenItem item;
    item.id = QString::fromUtf8(id);
    item.type = type;
    item.title = QString::fromUtf8(title);
    item.subtitle = QString::fromUtf8(subtitle);
    return item;
}

// Reduces a ranked list to its ids, so that one comparison checks both which items were kept and
// their order.
QStringList ids(const QList<QuickOpenItem>& items)
{
    QStringList list;
    for (const QuickOpenItem& item : items)
        list.append(item.id);
    return list;
}

struct FuzzyCase
{
    const char* query;
    const char* text;
    bool matches;
};

class FuzzyMatchTest : public ::testing::TestWithParam<FuzzyCase>
{
};

TEST_P(FuzzyMatchTest, QueryCharactersAppearInOrder)
{
    const FuzzyCase& c = GetParam();
    // The literals are decoded as UTF-8, because some cases hold accented letters.
    EXPECT_EQ(QuickOpenRanking::fuzzyMatch(QString::fromUtf8(c.query), QString::fromUtf8(c.text)), c.matches)
        << c.query << " in " << c.text;
}

// Each query character needs its own place after the one before. "pc" fails in "copy" since no c
// follows the p, and "oo" fails in "go" since the single o cannot serve twice. An empty query
// matches any text, even an empty one.
INSTANTIATE_TEST_SUITE_P(Table, FuzzyMatchTest,
                         ::testing::Values(FuzzyCase{"", "anything", true}, FuzzyCase{"", "", true},
                                           FuzzyCase{"cp", "copy f5", true},
                                           FuzzyCase{"cp", "copy path ", true},
                                           FuzzyCase{"pc", "copy", false}, FuzzyCase{"copy", "cop", false},
                                           FuzzyCase{"oo", "goto", true}, FuzzyCase{"oo", "go", false},
                                           FuzzyCase{"f5", "copy f5", true},
                                           FuzzyCase{"ré", "résumé.txt", true},
                                           // "é" typed as e + combining accent is one character, not an e.
                                           FuzzyCase{"e\u0301", "e.txt", false}));

struct ScoreCase
{
    // Becomes the end of the generated test's name, so it must be unique in the table and hold
    // only letters, digits or underscores.
    const char* name;
    QuickOpenItem item;
    const char* query;
    int score;
};

class MatchScoreTest : public ::testing::TestWithParam<ScoreCase>
{
};

TEST_P(MatchScoreTest, ScoresWhereTheQuerySits)
{
    const ScoreCase& c = GetParam();
    EXPECT_EQ(QuickOpenRanking::matchScore(QString::fromUtf8(c.query), c.item), c.score);
}

// The scores add up from a place and a type. A title prefix gives 100, a match further inside the
// title 50, a subtitle prefix 25 and a merely fuzzy match 0; a command adds 10 and a bookmark 5.
// So "f5" on the command with subtitle "F5" gives 25 + 10 = 35, and "copy" inside a bookmark's
// title gives 50 + 5 = 55.
INSTANTIATE_TEST_SUITE_P(
    Table, MatchScoreTest,
    ::testing::Values(ScoreCase{"TitlePrefixFile", entry("f", Type::file, "Copy.txt"), "copy", 100},
                      ScoreCase{"TitlePrefixCommand", entry("c", Type::command, "Copy", "F5"), "copy", 110},
                      ScoreCase{"TitleContainsFile", entry("f", Type::file, "MyCopy"), "copy", 50},
                      ScoreCase{"TitleContainsBookmark", entry("b", Type::bookmark, "MyCopy"), "copy", 55},
                      ScoreCase{"SubtitlePrefixCommand", entry("c", Type::command, "Copy", "F5"), "f5", 35},
                      ScoreCase{"SubtitlePrefixRecent", entry("r", Type::recentFolder, "x", "/srv/x"), "/srv",
                                25},
                      ScoreCase{"FuzzyOnlyCommand", entry("c", Type::command, "Copy Path"), "cpt", 10},
                      ScoreCase{"FuzzyOnlyBookmark", entry("b", Type::bookmark, "Work", "/w"), "wk", 5},
                      ScoreCase{"FuzzyOnlyFile", entry("f", Type::file, "a-b-c"), "abc", 0},
                      ScoreCase{"CaseIgnored", entry("f", Type::file, "README.md"), "read", 100}),
    [](const ::testing::TestParamInfo<ScoreCase>& info) { return info.param.name; });

// For "copy" both commands score 110, the two files that start with it 100, "mycopy" 50 and
// "c-o-p-y" 0. A score of 0 still keeps an item in the list; "unrelated" goes because it does not
// match at all.
TEST(QuickOpenRankingTest, HigherScoresFirstAndTiesKeepSourceOrder)
{
    const QList<QuickOpenItem> items{
        entry("fileContains", Type::file, "mycopy"),   entry("cmdCopy", Type::command, "Copy", "F5"),
        entry("fileCopy", Type::file, "copy.txt"),     entry("cmdPath", Type::command, "Copy Path"),
        entry("other", Type::file, "unrelated"),       entry("fileCopy2", Type::file, "copy2.txt"),
        entry("fuzzy", Type::recentFolder, "c-o-p-y"),
    };
    EXPECT_EQ(ids(QuickOpenRanking::rank(items, QStringLiteral("copy"))),
              (QStringList{"cmdCopy", "cmdPath", "fileCopy", "fileCopy2", "fileContains", "fuzzy"}));
}

TEST(QuickOpenRankingTest, AnEmptyQueryKeepsEveryItemInSourceOrder)
{
    // The command stands second on purpose: its type would lift it above the file if an empty
    // query were ranked by score.
    const QList<QuickOpenItem> items{entry("b", Type::file, "b"), entry("a", Type::command, "a")};
    EXPECT_EQ(ids(QuickOpenRanking::rank(items, QString())), (QStringList{"b", "a"}));
}

TEST(QuickOpenRankingTest, TypedTextIsLowercasedAndTrimmedOfBlanks)
{
    EXPECT_EQ(QuickOpenRanking::normalizedQuery(QStringLiteral(" \tCOPY  \t")), QStringLiteral("copy"));
    // Only the ends are trimmed, so a blank between words stays part of the query.
    EXPECT_EQ(QuickOpenRanking::normalizedQuery(QStringLiteral("go to")), QStringLiteral("go to"));
    // Blanks alone count as no query. QString compares null and empty as equal, so either result
    // passes.
    EXPECT_EQ(QuickOpenRanking::normalizedQuery(QStringLiteral(" \t ")), QString());
}

}  // namespace
