/*
 * Checks how ContentSearch cuts a text into lines and reports line, column and context for each
 * match, and when it stops collecting. Lines and columns count from 1. The last tests cover
 * SearchQueryMatcher, which decides what a match is, in its whole-word, pattern and exact forms.
 */
#include "Quillmast/model/search/ContentSearch.h"
#include "Quillmast/model/search/ExtendedSearchOptions.h"
#include "Quillmast/model/search/SearchQueryMatcher.h"

#include <gtest/gtest.h>

namespace {

// With default options the query is literal text and case is ignored.
std::vector<ContentMatch> search(const QString& text, const QString& query,
                                 ExtendedSearchOptions options = {})
{
    return ContentSearch::searchContent(text, SearchQueryMatcher(query, options));
}

TEST(ContentSearchTest, ContextsAreTrimmedAndMarkedWhereTheLineGoesOn)
{
    // The context loses the leading spaces, but the column still counts them: "foo" begins at
    // column 3.
    const std::vector<ContentMatch> spaced = search(QStringLiteral("  foo"), QStringLiteral("foo"));
    ASSERT_EQ(spaced.size(), 1u);
    EXPECT_EQ(spaced[0].context, QStringLiteral("foo"));
    EXPECT_EQ(spaced[0].column, 3);
    EXPECT_EQ(spaced[0].line, 1);

    // Both sides are longer than the 30 characters a context keeps, so dots mark both cuts. The 49
    // letters in front put the match at column 50.
    const QString before(49, QLatin1Char('a'));
    const QString after(48, QLatin1Char('b'));
    const std::vector<ContentMatch> long_
        = search(before + QStringLiteral("foo") + after, QStringLiteral("FOO"));
    ASSERT_EQ(long_.size(), 1u);
    EXPECT_EQ(long_[0].column, 50);
    EXPECT_EQ(long_[0].context,
              QStringLiteral("...") + QString(30, QLatin1Char('a')) + QStringLiteral("foo")
                  + QString(30, QLatin1Char('b')) + QStringLiteral("..."));
}

TEST(ContentSearchTest, ColumnsAndContextsCountCharactersNotCodeUnits)
{
    // Two accented letters and one emoji are three characters, so "foo" is at column 4. In UTF-16
    // units they take six, which would give 7.
    const std::vector<ContentMatch> matches
        = search(QStringLiteral("e\u0301e\u0301\U0001F600foo"), QStringLiteral("foo"));
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].column, 4);
    EXPECT_EQ(matches[0].context, QStringLiteral("e\u0301e\u0301\U0001F600foo"));
}

TEST(ContentSearchTest, LinesEndAtEveryNewlineCharacter)
{
    const std::vector<ContentMatch> matches
        = search(QStringLiteral("a\r\nfoo\u2028x foo\n\nfoo"), QStringLiteral("foo"));
    ASSERT_EQ(matches.size(), 3u);
    EXPECT_EQ(matches[0].line, 3);
    EXPECT_EQ(matches[1].line, 4);
    EXPECT_EQ(matches[1].column, 3);
    EXPECT_EQ(matches[2].line, 6);
}

TEST(ContentSearchTest, CollectingStopsAtTheFirstLineAfterTenMatches)
{
    // One match a line: the tenth reaches the limit and the last two lines are not searched.
    QStringList twelve;
    for (int i = 0; i < 12; ++i)
        twelve.append(QStringLiteral("foo"));
    EXPECT_EQ(search(twelve.join(QLatin1Char('\n')), QStringLiteral("foo")).size(), 10u);

    // The limit is looked at between lines, not inside one. Nine matches let the next line in,
    // which adds all its three to make 12, and the line after it is left out.
    QStringList nineThenThree(9, QStringLiteral("foo"));
    nineThenThree.append(QStringLiteral("foo foo foo"));
    nineThenThree.append(QStringLiteral("foo"));
    EXPECT_EQ(search(nineThenThree.join(QLatin1Char('\n')), QStringLiteral("foo")).size(), 12u);
}

TEST(ContentSearchTest, MatchersOfEachKind)
{
    ExtendedSearchOptions word;
    word.wholeWord = true;
    EXPECT_TRUE(SearchQueryMatcher(QStringLiteral("cat"), word).matchesName(QStringLiteral("my cat.txt")));
    EXPECT_FALSE(
        SearchQueryMatcher(QStringLiteral("cat"), word).matchesName(QStringLiteral("concatenate.txt")));

    ExtendedSearchOptions regex;
    regex.useRegex = true;
    // "[" alone is not a valid pattern. It is then taken as literal text, so it matches "a[b" but
    // not "ab".
    EXPECT_TRUE(SearchQueryMatcher(QStringLiteral("["), regex).matchesName(QStringLiteral("a[b")));
    EXPECT_FALSE(SearchQueryMatcher(QStringLiteral("["), regex).matchesName(QStringLiteral("ab")));
    EXPECT_TRUE(
        SearchQueryMatcher(QStringLiteral("^r.*\\.md$"), regex).matchesName(QStringLiteral("README.md")));

    ExtendedSearchOptions exact;
    exact.caseSensitive = true;
    EXPECT_FALSE(SearchQueryMatcher(QStringLiteral("Foo"), exact).matchesName(QStringLiteral("foo")));
    EXPECT_TRUE(SearchQueryMatcher(QStringLiteral("Foo"), {}).matchesName(QStringLiteral("xfoo")));
}

TEST(ContentSearchTest, AnEmptyMatchMovesTheScanOn)
{
    ExtendedSearchOptions regex;
    regex.useRegex = true;
    // x* matches the empty string at positions 0, 1, 2 and 3 of "abc", which makes four. The scan
    // has to step on after each empty match or it would not end.
    EXPECT_EQ(search(QStringLiteral("abc"), QStringLiteral("x*"), regex).size(), 4u);
}

}  // namespace
