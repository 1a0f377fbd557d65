/*
 * Checks which stretches of a text SyntaxColouring paints, given the file name that selects the
 * rules. Each case in the table names a file, a text and the exact runs expected, and one
 * parameterized test compares them field by field. A separate test looks at the choice of rule set
 * alone.
 */
#include "Quillmast/model/viewer/SyntaxColouring.h"

#include <gtest/gtest.h>

// Beside ColourRun, in its namespace, where GoogleTest looks for it when a
// run differs.
static void PrintTo(const ColourRun& run, std::ostream* out)
{
    *out << "{" << run.start << ", " << run.length << ", " << int(run.color) << "}";
}

namespace {

using C = SyntaxColor;

// One row of the table. runs lists the expected stretches by start, length and colour, in text
// order; characters in no run stay plain, and an empty list means that nothing is coloured.
struct ColouringCase
{
    const char* name;
    const char* fileName;
    QString text;
    ColourRuns runs;
};

class SyntaxColouringTest : public ::testing::TestWithParam<ColouringCase>
{
};

// Where rules overlap, the later one repaints its part and the earlier run is cut or split around
// it.
TEST_P(SyntaxColouringTest, PaintsWhatTheLastMatchingRuleGives)
{
    const ColouringCase& param = GetParam();
    const ColourRuns runs = SyntaxColouring::colour(param.text, QString::fromUtf8(param.fileName));
    // Must be fatal: the loop below indexes both lists by the same i. On a mismatch the runs found
    // are printed through PrintTo.
    ASSERT_EQ(runs.size(), param.runs.size())
        << ::testing::PrintToString(std::vector(runs.begin(), runs.end()));
    for (qsizetype i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[i].start, param.runs[i].start);
        EXPECT_EQ(runs[i].length, param.runs[i].length);
        EXPECT_EQ(int(runs[i].color), int(param.runs[i].color));
    }
}

// In s = "a//b"; the string covers 4 to 9, but the comment rule repaints from 6 to the end,
// leaving {4, 2} and {6, 5}. In the JSON text the key "n": would take four characters from 16; the
// number rule includes the colon and repaints 19 to 21, so the key keeps three and the e5 of 2e5
// stays plain. In **bold** the italic rule matches from the second star and leaves bold one star
// at each end.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, SyntaxColouringTest,
    ::testing::Values(
        ColouringCase{"UpperCaseExtension", "A.C", QStringLiteral("if"), {{0, 2, C::keyword}}},
        ColouringCase{"TxtStaysPlain", "a.txt", QStringLiteral("if \"s\" 1"), {}},
        ColouringCase{"CssStaysPlain", "a.css", QStringLiteral("if"), {}},
        ColouringCase{"YamlStaysPlain", "a.yaml", QStringLiteral("if"), {}},
        ColouringCase{"NoExtensionStaysPlain", "Makefile", QStringLiteral("if"), {}},
        ColouringCase{"WholeWordsInTheirCase", "a.c", QStringLiteral("iffy If if"), {{8, 2, C::keyword}}},
        ColouringCase{"CommentInsideAString",
                      "a.c",
                      QStringLiteral("s = \"a//b\";"),
                      {{4, 2, C::string}, {6, 5, C::comment}}},
        ColouringCase{"NumberInsideAComment",
                      "a.cpp",
                      QStringLiteral("// see 42 and abc123"),
                      {{0, 7, C::comment}, {7, 2, C::number}, {9, 11, C::comment}}},
        ColouringCase{"HashLinesInPython",
                      "a.py",
                      QStringLiteral("  # hello\nx = 1 # note"),
                      {{0, 9, C::preprocessor}, {14, 1, C::number}}},
        ColouringCase{"BlockCommentSpansLines", "a.js", QStringLiteral("/* a\nb */x"), {{0, 9, C::comment}}},
        ColouringCase{"CarriageReturnEndsALine",
                      "a.c",
                      QStringLiteral("// a\rint x"),
                      {{0, 4, C::comment}, {5, 3, C::keyword}}},
        ColouringCase{"JsonValuesAfterAColonOnly",
                      "a.json",
                      QStringLiteral("{\"k\": [1, \"s\"], \"n\": 2e5}"),
                      {{1, 4, C::keyword}, {16, 3, C::keyword}, {19, 3, C::number}}},
        ColouringCase{"XmlTagsAttributesAndText",
                      "a.html",
                      QStringLiteral("<a href=\"x\">1 > 2</a>"),
                      {{0, 2, C::keyword},
                       {2, 5, C::type},
                       {7, 4, C::string},
                       {11, 1, C::keyword},
                       {14, 1, C::keyword},
                       {17, 4, C::keyword}}},
        ColouringCase{"ShellVariableInAString",
                      "a.sh",
                      QStringLiteral("echo \"$HOME\" # c"),
                      {{0, 4, C::keyword}, {5, 7, C::string}, {13, 3, C::comment}}},
        ColouringCase{"MarkdownBoldHoldsItalic",
                      "a.md",
                      QStringLiteral("**bold**"),
                      {{0, 1, C::keyword}, {1, 6, C::type}, {7, 1, C::keyword}}},
        ColouringCase{"MarkdownHeadingCodeAndLink",
                      "a.markdown",
                      QStringLiteral("# T\n`c` [a](b)"),
                      {{0, 3, C::keyword}, {4, 3, C::string}, {8, 6, C::function}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Case doesn't matter, as SH gives the shell rules. A dot in a folder name doesn't count:
// /a.json/file has no extension of its own and gets no rules.
TEST(SyntaxColouringSetsTest, TheExtensionAfterTheLastDotChoosesTheRules)
{
    using Set = SyntaxColouring::RuleSet;
    EXPECT_EQ(SyntaxColouring::ruleSetFor(QStringLiteral("/a.b/c.tar.SH")), Set::shell);
    EXPECT_EQ(SyntaxColouring::ruleSetFor(QStringLiteral("/a.json/file")), Set::none);
    EXPECT_EQ(SyntaxColouring::ruleSetFor(QStringLiteral("x.plist")), Set::xml);
}

}  // namespace
