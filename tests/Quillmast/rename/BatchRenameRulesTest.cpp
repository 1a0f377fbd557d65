/*
 * Pins down the batch renaming rules by their results: strings and options go in, new names come
 * out, and no file is touched. A table of cases runs through newName in one parameterized test,
 * with small builder functions that fill in the options of one mode and leave the other fields at
 * their defaults. Separate tests cover names that are not UTF-8, the check that allows a rename,
 * and the titles of the modes.
 */
#include "Quillmast/model/items/BatchRenameRules.h"

#include "TessalCore/core/PathCodec.h"

#include <gtest/gtest.h>

namespace {

struct RenameCase
{
    const char* name;
    // Place of the file in the batch, from 0. Numbering adds it to the start, so start 1 and index
    // 2 give 03 with two digits.
    int index;
    BatchRenameOptions options;
    const char* expected;
};

// Sets no mode, so these cases also rely on find and replace being the default mode.
BatchRenameOptions findReplace(const char* find, const char* replacement)
{
    BatchRenameOptions options;
    options.find = QString::fromUtf8(find);
    options.replacement = QString::fromUtf8(replacement);
    return options;
}

BatchRenameOptions affixes(const char* prefix, const char* suffix)
{
    BatchRenameOptions options;
    options.mode = BatchRenameMode::addPrefixSuffix;
    options.prefix = QString::fromUtf8(prefix);
    options.suffix = QString::fromUtf8(suffix);
    return options;
}

// Start and digit count stay text, which lets the table pass input that is no number, such as
// "abc" or an empty digit count.
BatchRenameOptions numbering(const char* start, const char* digits, NumberPosition position)
{
    BatchRenameOptions options;
    options.mode = BatchRenameMode::numbering;
    options.startText = QString::fromUtf8(start);
    options.digitsText = QString::fromUtf8(digits);
    options.position = position;
    return options;
}

BatchRenameOptions caseChange(CaseChangeMode mode)
{
    BatchRenameOptions options;
    options.mode = BatchRenameMode::changeCase;
    options.caseMode = mode;
    return options;
}

class BatchRenameRulesTest : public ::testing::TestWithParam<RenameCase>
{
};

TEST_P(BatchRenameRulesTest, GivesTheNewName)
{
    const RenameCase& c = GetParam();
    EXPECT_EQ(BatchRenameRules::newName(QString::fromUtf8(c.name), c.index, c.options), QString::fromUtf8(c.expected))
        << c.name;
}

using P = NumberPosition;
using C = CaseChangeMode;

// The extension stays out of each rule: "md" is not replaced in notes.md, and a suffix goes before
// the last dot only. A leading or trailing dot starts no extension. A start that is no plain
// integer, has a leading space or overflows falls back to 1, and an empty digit count to 2. The
// sign counts towards the width, so -1 stays "-1" and the next file gets "00", while 123 is not
// cut to two digits. Title case leaves tabs and double spaces as they are.
INSTANTIATE_TEST_SUITE_P(
    Rules, BatchRenameRulesTest,
    ::testing::Values(
        RenameCase{"notes.md", 0, findReplace("", "x"), "notes.md"},
        RenameCase{"notes.md", 0, findReplace("md", "txt"), "notes.md"},
        RenameCase{"banana.txt", 0, findReplace("A", "o"), "banana.txt"},
        RenameCase{"banana.txt", 0, findReplace("a", ""), "bnn.txt"},
        RenameCase{"a-b-c", 0, findReplace("-", "_"), "a_b_c"},
        RenameCase{"archive.tar.gz", 0, affixes("", "_old"), "archive.tar_old.gz"},
        RenameCase{".profile", 0, affixes("x", ""), "x.profile"},
        RenameCase{"trailing.", 0, affixes("", "_1"), "trailing._1"},
        RenameCase{"a.txt", 0, numbering("1", "2", P::beforeName), "01_a.txt"},
        RenameCase{"b.txt", 1, numbering("1", "2", P::beforeName), "02_b.txt"},
        RenameCase{"c", 2, numbering("1", "2", P::beforeName), "03_c"},
        RenameCase{"a.txt", 0, numbering("1", "2", P::afterName), "a_01.txt"},
        RenameCase{"c", 2, numbering("1", "2", P::afterName), "c_03"},
        RenameCase{"a.txt", 0, numbering("1", "2", P::replaceName), "01.txt"},
        RenameCase{"c", 2, numbering("1", "2", P::replaceName), "03"},
        RenameCase{"a", 0, numbering("abc", "2", P::replaceName), "01"},
        RenameCase{"a", 0, numbering(" 5", "2", P::replaceName), "01"},
        RenameCase{"a", 0, numbering("+7", "", P::replaceName), "07"},
        RenameCase{"a", 0, numbering("-1", "2", P::replaceName), "-1"},
        RenameCase{"a", 1, numbering("-1", "2", P::replaceName), "00"},
        RenameCase{"a", 0, numbering("123", "2", P::replaceName), "123"},
        RenameCase{"a", 0, numbering("99999999999999999999", "2", P::replaceName), "01"},
        RenameCase{"photo.jpg", 0, caseChange(C::uppercase), "PHOTO.jpg"},
        RenameCase{"README.MD", 0, caseChange(C::lowercase), "readme.MD"},
        RenameCase{"hELLO wORLD.TXT", 0, caseChange(C::sentenceCase), "Hello world.TXT"},
        RenameCase{"hello world.txt", 0, caseChange(C::titleCase), "Hello World.txt"},
        RenameCase{"hELLO\twORLD  aGAIN", 0, caseChange(C::titleCase), "Hello\tWorld  Again"},
        RenameCase{"istanbul", 0, caseChange(C::uppercase), "ISTANBUL"},
        RenameCase{"\xC3\xA9t\xC3\xA9.txt", 0, caseChange(C::uppercase), "\xC3\x89T\xC3\x89.txt"}));

TEST(BatchRenameRules, BytesThatAreNotUtf8PassEveryRuleUnchanged)
{
    // The byte FF cannot occur in UTF-8, so decode has to carry it through the QString in a form
    // encode can turn back. The literal is split because "c" and "d" would otherwise be read as
    // part of the hex escape.
    const QString name = PathCodec::decode(QByteArray("ab\xFF" "cd.txt"));
    const QList<BatchRenameOptions> options{findReplace("b", "B"), affixes("p_", "_s"),
                                            caseChange(C::uppercase), caseChange(C::titleCase)};
    // In the title case result the odd byte does not begin a new word: "cd" stays in lower case
    // after it.
    const QList<QByteArray> expected{"aB\xFF" "cd.txt", "p_ab\xFF" "cd_s.txt", "AB\xFF" "CD.txt", "Ab\xFF" "cd.txt"};
    for (qsizetype i = 0; i < options.size(); ++i)
        EXPECT_EQ(PathCodec::encode(BatchRenameRules::newName(name, 0, options.at(i))), expected.at(i)) << i;
    // Here the odd byte is itself the first character. It has no upper case, and the "a" after it
    // is not raised in its place.
    const QString escapedFirst = PathCodec::decode(QByteArray("\xFF" "abc"));
    EXPECT_EQ(PathCodec::encode(BatchRenameRules::newName(escapedFirst, 0, caseChange(C::sentenceCase))),
              QByteArray("\xFF" "abc"));
}

TEST(BatchRenameRules, RenameNeedsDistinctNewNamesAndOneChange)
{
    struct Case
    {
        QList<QString> originals;
        QList<QString> renamed;
        bool enabled;
    };
    // In order: nothing changes; two files would share a name; one name changes; two new names
    // that differ in case alone still count as distinct; an empty new name does not block the
    // rename.
    const QList<Case> cases{
        {{"a.txt", "b.txt"}, {"a.txt", "b.txt"}, false},
        {{"A.txt", "a.txt"}, {"a.txt", "a.txt"}, false},
        {{"A.txt", "b.txt"}, {"a.txt", "b.txt"}, true},
        {{"A.txt", "B.txt"}, {"A.txt", "a.txt"}, true},
        {{"x", "y"}, {"", "y"}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BatchRenameRules::canRename(c.originals, c.renamed), c.enabled) << c.renamed.join(u',').toStdString();
}

TEST(BatchRenameRules, ModesAndCasesComeFromTheirTitlesInMenuOrder)
{
    QStringList modes;
    for (BatchRenameMode mode : allBatchRenameModes())
        modes.append(toRaw(mode));
    // Comparing whole lists checks the order as well as the spelling.
    EXPECT_EQ(modes, (QStringList{"Find & Replace", "Add Prefix/Suffix", "Sequential Numbering", "Change Case"}));
    QStringList cases;
    for (CaseChangeMode mode : allCaseChangeModes())
        cases.append(toRaw(mode));
    EXPECT_EQ(cases, (QStringList{"lowercase", "UPPERCASE", "Title Case", "Sentence case"}));
    EXPECT_EQ(batchRenameModeFromRaw("Change Case"), BatchRenameMode::changeCase);
    // The lookup by title is exact: a title in the wrong case gives no mode.
    EXPECT_EQ(batchRenameModeFromRaw("change case"), std::nullopt);
    EXPECT_EQ(caseChangeModeFromRaw("Title Case"), CaseChangeMode::titleCase);
}

}  // namespace
