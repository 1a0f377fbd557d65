/*
 * Checks how file-name wildcards become regular expressions and how a whole filter text is matched
 * against a name. The regex cases hand one pattern to wildcardRegex and match the name exactly as
 * given, while the WildcardPattern cases first have the text split into pieces, where a piece
 * without wildcards is a word found anywhere in the name. Both table-driven suites share
 * WildcardCase.
 */
#include "Quillmast/model/pane/WildcardPattern.h"

#include <gtest/gtest.h>

namespace {

struct WildcardCase
{
    const char* pattern;
    const char* name;
    bool matches;
};

// gtest finds this overload by argument-dependent lookup and prints a failing case with it instead
// of the struct's raw bytes.
void PrintTo(const WildcardCase& c, std::ostream* os)
{
    *os << c.pattern << " on " << c.name;
}

class WildcardRegexTest : public ::testing::TestWithParam<WildcardCase>
{
};

TEST_P(WildcardRegexTest, MatchesWholeNamesIgnoringCase)
{
    const auto regex = wildcardRegex(QString::fromUtf8(GetParam().pattern));
    ASSERT_TRUE(regex);
    EXPECT_EQ(regex->match(QString::fromUtf8(GetParam().name)).hasMatch(), GetParam().matches);
}

// Brackets that form no complete class, as in "a[b" and "a[]", stand for themselves, and "*" also
// has to cross a line break. The composed pattern misses the decomposed name because only the
// pattern is normalized here, not the name.
INSTANTIATE_TEST_SUITE_P(
    Patterns, WildcardRegexTest,
    ::testing::Values(WildcardCase{"*.TXT", "notes.txt", true}, WildcardCase{"*.TXT", "notes.txt.bak", false},
                      WildcardCase{"[!a-c]*", "delta", true}, WildcardCase{"[!a-c]*", "alpha", false},
                      WildcardCase{"[^a]*", "Apple", false}, WildcardCase{"[^a]*", "pear", true},
                      WildcardCase{"a[b", "a[b", true}, WildcardCase{"a[]", "a[]", true},
                      WildcardCase{"file(1).txt", "file(1).txt", true},
                      WildcardCase{"file(1).txt", "file(1)xtxt", false}, WildcardCase{"?.md", "a.md", true},
                      WildcardCase{"?.md", "ab.md", false}, WildcardCase{"", "", true},
                      WildcardCase{"", "a", false}, WildcardCase{"*", "line\nbreak", true},
                      WildcardCase{"[\\]x", "\\x", true},
                      WildcardCase{"caf\u00e9*", "cafe\u0301 menu", false},
                      WildcardCase{"\u00c9t\u00e9", "\u00e9T\u00c9", true}));

TEST(WildcardRegexTest, ComposedAndDecomposedPatternsGiveTheSameExpression)
{
    const auto composed = wildcardRegex(QString::fromUtf8("caf\u00e9*"));
    const auto decomposed = wildcardRegex(QString::fromUtf8("cafe\u0301*"));
    ASSERT_TRUE(composed && decomposed);
    EXPECT_EQ(composed->pattern(), decomposed->pattern());
}

TEST(WildcardRegexTest, AnEmptyNegatedClassDoesNotCompile)
{
    EXPECT_FALSE(wildcardRegex("[!]"));
}

class WildcardPatternTest : public ::testing::TestWithParam<WildcardCase>
{
};

TEST_P(WildcardPatternTest, SplitsPiecesAndMatchesPlainWordsAnywhere)
{
    const WildcardPattern pattern(QString::fromUtf8(GetParam().pattern));
    EXPECT_EQ(pattern.matches(QString::fromUtf8(GetParam().name)), GetParam().matches);
}

// One matching piece is enough: "a,b" becomes "a" and "b", and "xbx" contains only the second.
// Separators alone leave no piece, and then nothing matches.
INSTANTIATE_TEST_SUITE_P(
    Texts, WildcardPatternTest,
    ::testing::Values(WildcardCase{"*.txt; *.md", "README.MD", true},
                      WildcardCase{"*.txt; *.md", "a.txt", true}, WildcardCase{"*.txt; *.md", "a.rst", false},
                      WildcardCase{"report", "Q3-Report-final.pdf", true},
                      WildcardCase{"report", "repo.txt", false}, WildcardCase{" \t, ;", "anything", false},
                      WildcardCase{"[!a]*", "Apple", false}, WildcardCase{"[!a]*", "banana", true},
                      WildcardCase{"a,b", "xbx", true},
                      WildcardCase{"cafe\u0301", "Le caf\u00e9.txt", true}));

TEST(WildcardPatternTest, APatternOfBlanksIsEmpty)
{
    EXPECT_TRUE(WildcardPattern(" ; , \t").isEmpty());
    // The only piece gives no expression, so the pattern ends up as empty as one of blanks.
    EXPECT_TRUE(WildcardPattern("[!]").isEmpty());
    EXPECT_FALSE(WildcardPattern("x").isEmpty());
}

}  // namespace
