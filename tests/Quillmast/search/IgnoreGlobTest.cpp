/*
 * Checks how lines of an ignore file become patterns and which paths those match. The table goes
 * through the rule parser, so the handling of comments, escapes and trailing blanks is tested
 * together with the matching. The other tests look at the compiled tokens, at lines that give no
 * rule, and at long paths that would overwhelm a backtracking matcher.
 */
#include "Quillmast/model/search/IgnoreGlob.h"
#include "Quillmast/model/search/IgnoreRules.h"

#include <gtest/gtest.h>

namespace {

// The flag speaks of the pattern alone; whether a rule is negated or meant for folders only plays
// no part here.
struct GlobCase
{
    const char* line;
    const char* path;
    bool matches;
};

// Compiles the pattern of one ignore-file line, as the rules do.
bool lineMatches(const char* line, const char* path)
{
    // A line without a rule counts as no match, which is why "#x" does not match the path "#x"
    // while "\#x" does.
    const std::optional<IgnoreRules::Rule> rule = IgnoreRules::rule(QString::fromUtf8(line));
    return rule && rule->glob.matches(QString::fromUtf8(path));
}

class IgnoreGlobTableTest : public ::testing::TestWithParam<GlobCase>
{
};

TEST_P(IgnoreGlobTableTest, MatchesAsGitDoes)
{
    const GlobCase& c = GetParam();
    EXPECT_EQ(lineMatches(c.line, c.path), c.matches) << "'" << c.line << "' on '" << c.path << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, IgnoreGlobTableTest,
    ::testing::Values(
        GlobCase{"*.log", "c.log", true}, GlobCase{"*.log", "a/b/c.log", true},
        GlobCase{"*.log", "c.log.txt", false}, GlobCase{"/build", "build", true},
        GlobCase{"/build", "src/build", false}, GlobCase{"doc/*.txt", "doc/a.txt", true},
        GlobCase{"doc/*.txt", "doc/x/a.txt", false}, GlobCase{"doc/*.txt", "src/doc/a.txt", false},
        GlobCase{"a/**/b", "a/b", true}, GlobCase{"a/**/b", "a/x/b", true},
        GlobCase{"a/**/b", "a/x/y/b", true}, GlobCase{"a/**/b", "a/xb", false},
        GlobCase{"**/foo", "foo", true}, GlobCase{"**/foo", "x/y/foo", true},
        GlobCase{"**/foo", "xfoo", false}, GlobCase{"a**b", "ab", true}, GlobCase{"a**b", "a/x/b", true},
        GlobCase{"a***b", "a/x/b", true}, GlobCase{"[a-c]x", "bx", true}, GlobCase{"[!a-c]x", "dx", true},
        GlobCase{"[!a-c]x", "bx", false}, GlobCase{"[^a-c]x", "dx", true}, GlobCase{"[z-a]", "z", true},
        GlobCase{"[z-a]", "-", true}, GlobCase{"[z-a]", "a", true}, GlobCase{"[z-a]", "m", false},
        GlobCase{"x[!a]y", "x/y", false}, GlobCase{"x?y", "x/y", false}, GlobCase{"x?y", "xzy", true},
        GlobCase{"x*y", "x/y", false}, GlobCase{"[]x", "[]x", true}, GlobCase{"[]x", "x", false},
        GlobCase{"a[b", "a[b", true}, GlobCase{"[", "[", true}, GlobCase{"\\#x", "#x", true},
        GlobCase{"#x", "#x", false}, GlobCase{"\\!x", "!x", true}, GlobCase{"foo\\  ", "foo ", true},
        GlobCase{"foo\\  ", "foo", false}, GlobCase{"foo   ", "foo", true}, GlobCase{"foo\t", "foo", false},
        GlobCase{"[\\]]x", "]x", false}, GlobCase{"[a\\-z]", "-", true}, GlobCase{"[a\\-z]", "m", false},
        GlobCase{"\\*", "*", true}, GlobCase{"\\*", "a", false}, GlobCase{"end\\", "end\\", true},
        GlobCase{"Build", "build", false},
        // Canonically equivalent spellings are one character.
        GlobCase{"caf\xc3\xa9", "cafe\xcc\x81", true}, GlobCase{"caf?", "cafe\xcc\x81", true},
        GlobCase{"caf[\xc3\xa0-\xc3\xaa]", "cafe\xcc\x81", true}));

TEST(IgnoreGlobTest, CompilesTheTokensItReads)
{
    using Kind = IgnoreGlob::Token::Kind;
    const IgnoreGlob glob(QStringLiteral("**/a*?[!x-z]**"), true);
    std::vector<Kind> kinds;
    for (const IgnoreGlob::Token& token : glob.tokens())
        kinds.push_back(token.kind);
    EXPECT_EQ(kinds,
              (std::vector<Kind>{Kind::globstarDirectory, Kind::literal, Kind::star, Kind::anyOne, Kind::set,
                                 Kind::globstar}));
    // Index 4 is the bracket set. Its "!" ends up in the flag and not among the ranges, so "x-z"
    // is the only range.
    EXPECT_TRUE(glob.tokens()[4].negated);
    ASSERT_EQ(glob.tokens()[4].ranges.size(), 1u);
    EXPECT_EQ(glob.tokens()[4].ranges[0].first, IgnoreGlob::Character(U"x"));
}

// Once the leading "!" and the slashes are taken off, the last three lines have no pattern left.
TEST(IgnoreGlobTest, LinesThatGiveNoRule)
{
    for (const char* line : {"", "   ", "# comment", "/", "!", "!/"})
        EXPECT_FALSE(IgnoreRules::rule(QString::fromUtf8(line))) << "'" << line << "'";
}

TEST(IgnoreGlobTest, ALongPathIsMatchedWithoutBacktracking)
{
    const QString path = QString(4000, QLatin1Char('a')) + QStringLiteral("/b");
    // There are a great many ways to spread 4000 letters over these stars. The second pattern is
    // the harder one: the path has no "c", so a matcher that backtracks would try them all before
    // giving up. No time is measured; a slow matcher shows as a test that does not finish.
    EXPECT_TRUE(IgnoreGlob(QStringLiteral("*a*a*a*a*a*a*a*a*/b"), true).matches(path));
    EXPECT_FALSE(IgnoreGlob(QStringLiteral("**a**a**a**a**c"), false).matches(path));
}

}  // namespace
