/*
 * Checks that the quick test on a file's bytes never changes what a search finds, only which files
 * need decoding. One set of awkward files is written to a temporary folder, and each query is
 * answered twice, by a plain scan of the decoded text and through the prefilter, and both answers
 * must agree. Unit tests then call mayMatch directly, and a last test compares a whole hybrid
 * search with a plain scan of the same files.
 */
#include "Quillmast/model/search/ContentPrefilter.h"

#include "Quillmast/model/search/ExtendedSearchOptions.h"
#include "Quillmast/model/search/SearchEngine.h"
#include "Quillmast/model/search/SearchQueryMatcher.h"
#include "Quillmast/model/search/SearchableText.h"
#include "Quillmast/model/search/SpotlightPredicate.h"
#include "tests/support/TempDir.h"

#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Files whose bytes may or may not hold "needle" in some form: the test on
// bytes must keep every file a plain scan of the decoded text would find.
struct ContentCase
{
    const char* name;
    QByteArray bytes;
};

// One static table, shared by the parameterized tests and the hybrid test so that both run on the
// same files.
const std::vector<ContentCase>& contentCases()
{
    // nul.txt needs an explicit length of 14, because a literal would end at its zero byte. The
    // kelvin and ligature files hold no ASCII spelling of "kelvin" or "fine", so a test that looks
    // for the query's bytes alone would wrongly rule them out. Several literals are split where
    // the next letter would be read as part of a hex escape.
    static const std::vector<ContentCase> cases{
        {"plain.txt", "a needle here\n"},
        {"upper.txt", "A NEEDLE HERE\n"},
        {"mixed.txt", "NeEdLe"},
        {"split.txt", "need\nle"},
        {"none.txt", "nothing of the kind\n"},
        {"empty.txt", ""},
        {"nul.txt", QByteArray("nee\0dle needle", 14)},
        {"latin1.txt",
         "n\xe9"
         "edle needle"},
        {"accent.txt",
         "n\xc3\xa9"
         "edle"},
        {"kelvin.txt",
         "\xe2\x84\xaa"
         "elvin"},
        {"ligature.txt", "\xef\xac\x81ne"},
        {"fullwidth.txt",
         "\xef\xbd\x8e"
         "eedle"},
        {"decomposed.txt",
         "ne\xcc\x81"
         "edle"},
        {"bom.txt", "\xef\xbb\xbfneedle"},
    };
    return cases;
}

struct QueryCase
{
    const char* name;
    QString query;
    bool caseSensitive;
    bool regex;
};

class ContentPrefilterTest : public ::testing::TestWithParam<QueryCase>
{
protected:
    // Writes the whole table anew for each query; the test finds the files again by their names.
    ContentPrefilterTest()
    {
        for (const ContentCase& c : contentCases())
            m_dir.file(QString::fromLatin1(c.name), c.bytes);
    }

    test::TempDir m_dir;
};

TEST_P(ContentPrefilterTest, RulesOutOnlyFilesAPlainScanFindsNothingIn)
{
    const QueryCase& q = GetParam();
    ExtendedSearchOptions options;
    options.caseSensitive = q.caseSensitive;
    options.useRegex = q.regex;
    const SearchQueryMatcher matcher(q.query, options);
    // Built without case or pattern whatever the query's own options are, for the folded
    // comparison further down.
    const ContentPrefilter spotlight(q.query, false, false);
    for (const ContentCase& c : contentCases()) {
        const QString path = m_dir(QString::fromLatin1(c.name));
        // Read without a filter, so this text is the reference. It must exist for each case, even
        // the empty file and the one with bytes that are not UTF-8.
        const std::optional<QString> text = SearchableText::read(path);
        ASSERT_TRUE(text) << c.name;
        const bool found = matcher.find(*text, 0).has_value();
        // No text means the filter ruled the file out. That is allowed only where the plain scan
        // finds nothing. Keeping a file without a match is no failure, since the matcher still
        // runs on what was kept.
        const std::optional<QString> filtered = SearchableText::read(path, &matcher.prefilter());
        EXPECT_EQ(filtered && matcher.find(*filtered, 0).has_value(), found) << c.name;
        // A filter may withhold the text but must not alter it.
        EXPECT_TRUE(!filtered || *filtered == *text) << c.name;
        // The same comparison again, with text and query folded as SpotlightPredicate does it
        // instead of using the matcher.
        const bool folded = SpotlightPredicate::folded(*text).contains(SpotlightPredicate::folded(q.query));
        const std::optional<QString> spotlit = SearchableText::read(path, &spotlight);
        EXPECT_EQ(spotlit
                      && SpotlightPredicate::folded(*spotlit).contains(SpotlightPredicate::folded(q.query)),
                  folded)
            << c.name << " as the index stage folds it";
    }
}

// The queries are paired with the table: "fine" with the ligature file, "kelvin" with the kelvin
// file, and the accented query with the accented ones. "pattern" is the one regular expression.
INSTANTIATE_TEST_SUITE_P(Queries, ContentPrefilterTest,
                         ::testing::Values(QueryCase{"ignoringCase", QStringLiteral("needle"), false, false},
                                           QueryCase{"upperQuery", QStringLiteral("NEEDLE"), false, false},
                                           QueryCase{"caseSensitive", QStringLiteral("needle"), true, false},
                                           QueryCase{"fine", QStringLiteral("fine"), false, false},
                                           QueryCase{"kelvin", QStringLiteral("kelvin"), false, false},
                                           QueryCase{"accentedQuery", QStringLiteral("n\u00e9edle"), false,
                                                     false},
                                           QueryCase{"pattern", QStringLiteral("ne+dle"), false, true}),
                         [](const ::testing::TestParamInfo<QueryCase>& info) { return info.param.name; });

TEST(ContentPrefilterUnitTest, AnAsciiFileWithoutTheQueryIsRuledOutAndAnyOtherByteKeepsAFile)
{
    const ContentPrefilter ignoringCase(QStringLiteral("Needle"), false, false);
    EXPECT_TRUE(ignoringCase.mayMatch("a NEEDLE"));
    EXPECT_FALSE(ignoringCase.mayMatch("a needl e"));
    // A byte outside ASCII may stand for a letter that folds to the query, so the file is kept
    // although no ASCII match is in it.
    EXPECT_TRUE(ignoringCase.mayMatch("no match \xff"));
    const ContentPrefilter exact(QStringLiteral("Needle"), true, false);
    EXPECT_FALSE(exact.mayMatch("a needle"));
    EXPECT_TRUE(exact.mayMatch("a Needle"));
    // A pattern, a query with an accent and an empty query cannot be decided on bytes, so even a
    // text without a match is kept.
    for (const ContentPrefilter& open : {ContentPrefilter(QStringLiteral("ne+dle"), false, true),
                                         ContentPrefilter(QStringLiteral("n\u00e9edle"), false, false),
                                         ContentPrefilter(QString(), false, false)})
        EXPECT_TRUE(open.mayMatch("nothing"));
}

// On ASCII bytes the test answers exactly what a search of the lowered
// text answers, wherever the query sits and however often it nearly occurs.
TEST(ContentPrefilterUnitTest, OnAsciiBytesItAnswersAsASearchOfTheLoweredText)
{
    // Near misses such as "neeneedle" and "abababababababc" catch a scan that skips too far after
    // a partial match: "ababc" begins inside a run that has already failed. The last text is about
    // signs: "@" and the backtick differ by the same bit as "A" and "a", so folding by that bit
    // alone would mix them up.
    const QByteArray texts[] = {"",
                                "n",
                                "needle",
                                "NEEDLE",
                                "needl",
                                "xneedle",
                                "needlex",
                                "nneedle",
                                "neeneedle",
                                "needneedle",
                                "eedleneedl",
                                "a long line without it, then at the very end: NeEdLe",
                                "abababababababc",
                                "ababababababab",
                                "aaaaaaaaaaaaaaaaaaaaab",
                                "[needle]\n@NEEDLE`"};
    const char* queries[]
        = {"needle", "NEEDLE", "e", "ab", "abc", "aab", "ababc", "[", "@needle`", "needle]"};
    for (const char* query : queries) {
        // The expected answer is a plain search with both sides lowered, which on these ASCII
        // texts is exact.
        const QByteArray lowerQuery = QByteArray(query).toLower();
        const ContentPrefilter filter(QString::fromLatin1(query), false, false);
        for (const QByteArray& text : texts)
            EXPECT_EQ(filter.mayMatch(text), text.toLower().contains(lowerQuery))
                << query << " in " << text.constData();
    }
}

// Hybrid through the installed sources finds the files a plain scan of
// every decoded, folded text finds.
TEST(HybridSamenessTest, HybridFindsTheFilesAPlainScanFinds)
{
    test::TempDir dir;
    QSet<QString> expected;
    for (const ContentCase& c : contentCases()) {
        const QString path = dir.file(QStringLiteral("tree/") + QString::fromLatin1(c.name), c.bytes);
        const std::optional<QString> text = SearchableText::read(path);
        // The expectation is worked out without prefilter or engine, so a fault shared by both
        // cannot hide in it.
        if (text && SpotlightPredicate::folded(*text).contains(QStringLiteral("needle")))
            expected.insert(path);
    }
    ExtendedSearchOptions options;
    options.contentSearch = true;
    SearchEngine engine;
    engine.search(QStringLiteral("needle"), dir(QStringLiteral("tree")), SearchMode::hybrid, options);
    // Waits in an event loop, so the engine can deliver its results meanwhile, and fails after 30
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine.isSearching(); }, 30000));
    QSet<QString> found;
    for (const SearchResult& result : engine.results())
        found.insert(result.item().path());
    EXPECT_EQ(found, expected);
    // Guards against a hollow pass in which both sets are empty or nearly so.
    EXPECT_GE(expected.size(), 8);
}

}  // namespace
