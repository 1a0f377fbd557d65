/*
 * Checks the completion of folder paths typed into a path field. A test types a path, presses Tab
 * and waits for completionSettled, since the listing behind a completion may finish after the key
 * press returns. The field then holds the first match, with the added part selected, and a list of
 * matches that later Tabs step through; typing drops that list. The fixture works on the local
 * disk and one test on a provider that never answers, while the paste and path splitting helpers
 * are also called directly.
 */
#include "Quillmast/ui/pane/PathAutoCompleteTextField.h"

#include "Quillmast/ui/pane/FolderCompletion.h"
#include "TessalCore/local/LocalProvider.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A shown field over the local disk on a tree of folders: "alpha", "alps",
// "Alpine", ".hidden", "my folder" with "inner", "empty"; the file
// "alpine.txt" and a link "alpaca" to "alpha".
class PathAutoCompleteTextFieldTest : public ::testing::Test
{
protected:
    PathAutoCompleteTextFieldTest()
    {
        for (const char* folder : {"alpha", "alps", "Alpine", ".hidden", "my folder/inner", "empty"})
            m_tree.mkdir(QString::fromLatin1(folder));
        m_tree.file(QStringLiteral("alpine.txt"));
        m_tree.symlink(m_tree(QStringLiteral("alpha")), QStringLiteral("alpaca"));
        m_field.resize(400, 24);
        m_field.show();
        QApplication::setActiveWindow(&m_field);
        // googletest's ASSERT_ macros return from the function and so can't be used in a
        // constructor; a failure here is recorded and the body goes on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&m_field));
        m_field.setFocus();
    }

    // Types text afresh and presses Tab (Shift-Tab when reverse) until the
    // completion settles.
    void tab(bool reverse = false)
    {
        // The spy is set up before the key press because the completion may settle within it;
        // wait() would then miss the signal, as it counts only signals that arrive after it
        // starts.
        QSignalSpy settled(&m_field, &PathAutoCompleteTextField::completionSettled);
        QTest::keyClick(&m_field, reverse ? Qt::Key_Backtab : Qt::Key_Tab,
                        reverse ? Qt::ShiftModifier : Qt::NoModifier);
        if (settled.isEmpty())
            ASSERT_TRUE(settled.wait(5000));
    }
    void type(const QString& text)
    {
        m_field.clear();
        QTest::keyClicks(&m_field, text);
    }

    test::TempDir m_tree;
    PathAutoCompleteTextField m_field{std::make_shared<LocalProvider>(QStringLiteral("/"))};
};

TEST_F(PathAutoCompleteTextFieldTest, TabCompletesToTheFirstFolderAndSelectsWhatItAdded)
{
    type(m_tree(QStringLiteral("alp")));
    tab();
    EXPECT_EQ(m_field.text(), m_tree(QStringLiteral("alpaca")));
    EXPECT_EQ(m_field.selectedText(), "aca");
    // Files never; a link to a folder does; case matters.
    EXPECT_EQ(m_field.completions(), QStringList({m_tree("alpaca"), m_tree("alpha"), m_tree("alps")}));

    // Typing replaces the completed part and ends the cycle.
    QTest::keyClicks(&m_field, "s");
    EXPECT_EQ(m_field.text(), m_tree(QStringLiteral("alps")));
    EXPECT_TRUE(m_field.completions().isEmpty());
}

TEST_F(PathAutoCompleteTextFieldTest, FurtherTabsCycleAndShiftTabGoesBackWrapping)
{
    type(m_tree(QStringLiteral("alp")));
    tab();
    // With the matches alpaca, alpha and alps, the second Tab gives alpha, the third alps and the
    // fourth wraps to alpaca, from where Shift-Tab wraps back to alps.
    tab();
    EXPECT_EQ(m_field.text(), m_tree(QStringLiteral("alpha")));
    EXPECT_EQ(m_field.selectedText(), "");
    tab();
    tab();
    EXPECT_EQ(m_field.text(), m_tree(QStringLiteral("alpaca")));
    tab(true);
    EXPECT_EQ(m_field.text(), m_tree(QStringLiteral("alps")));
}

TEST_F(PathAutoCompleteTextFieldTest, AFolderEndingInASlashKeepsItselfFirst)
{
    // The slash leaves an empty name to complete, so the folder itself heads the matches and its
    // subfolder follows.
    type(m_tree(QStringLiteral("my folder/")));
    tab();
    EXPECT_EQ(m_field.text(), m_tree(QStringLiteral("my folder/")));
    tab();
    EXPECT_EQ(m_field.text(), m_tree(QStringLiteral("my folder/inner")));
}

struct CompletionCase
{
    const char* name;
    QString typed;
    // Relative to the tree; the text stays as typed when empty.
    QString completed;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// CompletionCase; failures then print the case's name rather than its raw bytes.
void PrintTo(const CompletionCase& c, std::ostream* os)
{
    *os << c.name;
}

class CompletionCasesTest : public PathAutoCompleteTextFieldTest,
                            public ::testing::WithParamInterface<CompletionCase>
{
};

TEST_P(CompletionCasesTest, CompletesFromTheTypedFolder)
{
    const CompletionCase& c = GetParam();
    type(m_tree(c.typed));
    // tab() requires completionSettled, so a completion that finds nothing, or whose folder
    // doesn't exist, has to settle as well.
    tab();
    EXPECT_EQ(m_field.text(), c.completed.isEmpty() ? m_tree(c.typed) : m_tree(c.completed));
}

INSTANTIATE_TEST_SUITE_P(
    Tree, CompletionCasesTest,
    ::testing::Values(CompletionCase{"Hidden", ".h", ".hidden"}, CompletionCase{"Spaces", "my", "my folder"},
                      CompletionCase{"UpperCase", "Al", "Alpine"}, CompletionCase{"NoMatch", "zz", ""},
                      CompletionCase{"OnlyAFile", "alpine.", ""},
                      CompletionCase{"MissingFolder", "nowhere/a", ""}),
    [](const ::testing::TestParamInfo<CompletionCase>& info) { return std::string(info.param.name); });

TEST_F(PathAutoCompleteTextFieldTest, ATildeBecomesTheHomeFolder)
{
    test::ScopedHome home;
    QDir(home.path()).mkpath("Documents");
    type(QStringLiteral("~/Doc"));
    tab();
    EXPECT_EQ(m_field.text(), home.path() + "/Documents");
}

// Lists every folder it is asked for as never ending, while saying the folder exists.
class SilentProvider : public test::FakeListingProvider
{
public:
    // m_gate is already made when this body runs, although it is declared below, because default
    // member initializers come before the constructor body.
    SilentProvider() { setFolder(QStringLiteral("/srv"), test::FakeFolder{{}, m_gate, 0, nullptr}); }
    bool exists(const QString&) override { return true; }

    std::shared_ptr<test::Gate> m_gate = std::make_shared<test::Gate>();
};

TEST(PathAutoCompleteSilentProviderTest, AProviderThatNeverAnswersLeavesTheFieldResponsive)
{
    auto provider = std::make_shared<SilentProvider>();
    PathAutoCompleteTextField field(provider);
    field.setCompletionTimeout(std::chrono::milliseconds(200));
    field.show();
    QApplication::setActiveWindow(&field);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&field));
    field.setText(QStringLiteral("/srv/a"));
    QSignalSpy settled(&field, &PathAutoCompleteTextField::completionSettled);

    QTest::keyClick(&field, Qt::Key_Tab);
    EXPECT_TRUE(field.isWaitingForCompletion());
    // The window still takes keys while the provider says nothing.
    QTest::keyClicks(&field, "b");
    EXPECT_EQ(field.text(), "/srv/ab");
    EXPECT_FALSE(field.isWaitingForCompletion());

    // Left alone, the wait ends without touching the text.
    QTest::keyClick(&field, Qt::Key_Tab);
    // wait() needs a new signal, so whatever the earlier key presses emitted doesn't count. The
    // 200 ms timeout is due well before the 5 seconds are over.
    ASSERT_TRUE(settled.wait(5000));
    EXPECT_FALSE(field.isWaitingForCompletion());
    EXPECT_EQ(field.text(), "/srv/ab");
    EXPECT_TRUE(field.completions().isEmpty());
    provider->waitForProducers();
}

struct PasteCase
{
    QString clipboard;
    QString pasted;
};

class PasteTest : public ::testing::TestWithParam<PasteCase>
{
};

// Blanks go first, then one pair of quotes around the rest: "'/a'/b'" loses only its outer pair,
// and a lone "'" stays, since one character can't both open and close.
TEST_P(PasteTest, APastedPathLosesItsBlanksAndQuotes)
{
    EXPECT_EQ(PathAutoCompleteTextField::cleanedPaste(GetParam().clipboard), GetParam().pasted);
}

INSTANTIATE_TEST_SUITE_P(Texts, PasteTest,
                         ::testing::Values(PasteCase{"  '/tmp/my folder'\n", "/tmp/my folder"},
                                           PasteCase{"/srv/data\n", "/srv/data"}, PasteCase{"'", "'"},
                                           PasteCase{"''", ""}, PasteCase{"'/a'/b'", "/a'/b"}));

TEST_F(PathAutoCompleteTextFieldTest, CtrlVPastesTheCleanedText)
{
    m_field.clear();
    QGuiApplication::clipboard()->setText(QStringLiteral(" '/srv/x' \n"));
    QTest::keyClick(&m_field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(m_field.text(), "/srv/x");
}

TEST(FolderCompletionTest, SplitsAtTheLastSlash)
{
    using P = std::pair<QString, QString>;
    // A trailing slash stays with the folder and leaves the name empty; otherwise the slash is
    // dropped, except that the root keeps its own. Text without a slash counts as a name in the
    // root.
    EXPECT_EQ(FolderCompletion::splitPath("/a/b/"), P("/a/b/", ""));
    EXPECT_EQ(FolderCompletion::splitPath("/a/bc"), P("/a", "bc"));
    EXPECT_EQ(FolderCompletion::splitPath("/ab"), P("/", "ab"));
    EXPECT_EQ(FolderCompletion::splitPath("ab"), P("/", "ab"));
}

}  // namespace
