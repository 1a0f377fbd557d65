/*
 * Checks the quick filter bar of a pane view, from the keys typed into its field to the rows the
 * table shows. Text typed in the field becomes the pane's filter, the pane narrows its listing and
 * the table model follows, which the tests wait for before reading the names. Escape, Return and
 * deleting the last character each close the bar, but only Return leaves the filter in place. A
 * second group of tests calls the bar's static common prefix helper directly.
 */
#include "Quillmast/ui/pane/QuickFilterBar.h"

#include "Quillmast/ui/pane/FileTableModel.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "tests/Quillmast/ui/PaneViewFixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// A shown, active pane view on a folder of five files, its quick filter open.
class QuickFilterBarTest : public test::PaneViewFixture
{
protected:
    void SetUp() override
    {
        for (const char* name : {"Report.txt", "report-2.txt", "notes.md", "readme", "zeta.log"})
            m_folder.file(QString::fromLatin1(name));
        m_pane = listedPane(m_folder.path());
        m_view = shownView(*m_pane);
        // A widget gets the keyboard focus only in the active window, so this must come before the
        // wait for the field's focus.
        QApplication::setActiveWindow(m_view.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_view.get()));
        m_view->showQuickFilter();
        ASSERT_TRUE(QTest::qWaitFor([this] { return field()->hasFocus(); }));
    }

    QuickFilterBar& bar() const { return *m_view->filterBar(); }
    QLineEdit* field() const { return bar().filterField(); }

    // The names the list shows, once it shows the pane's rows.
    QStringList shownNames() const
    {
        // ASSERT_ macros need a function that returns void, so a timeout is only recorded here and
        // the names are read all the same.
        EXPECT_TRUE(waitForRows(*m_view));
        QStringList names;
        for (const FileItem& item : m_view->tableModel()->items()) {
            if (!item.isParentDirectoryEntry())
                names << item.name();
        }
        // This sort is case-sensitive and puts capitals first, so "Report.txt" comes before
        // "report-2.txt" in the expected lists.
        names.sort();
        return names;
    }

    test::TempDir m_folder;
    std::unique_ptr<PaneManager> m_pane;
    std::unique_ptr<PaneViewController> m_view;
};

TEST_F(QuickFilterBarTest, TypingNarrowsTheRowsAndCountsThem)
{
    EXPECT_EQ(field()->placeholderText(), "Filter...");
    QTest::keyClicks(field(), "rep");
    EXPECT_EQ(m_pane->filterText(), "rep");
    EXPECT_EQ(shownNames(), QStringList({"Report.txt", "report-2.txt"}));
    // The parent entry isn't counted: there are five files, of which two match whatever their
    // case.
    EXPECT_EQ(bar().resultCountLabel()->text(), "2 of 5");
    QTest::keyClicks(field(), "o");
    EXPECT_EQ(bar().resultCountLabel()->text(), "2 of 5");
    QTest::keyClicks(field(), "rt-");
    EXPECT_EQ(shownNames(), QStringList({"report-2.txt"}));
    EXPECT_EQ(bar().resultCountLabel()->text(), "1 of 5");
}

TEST_F(QuickFilterBarTest, EscapeRemovesTheFilterAndGivesTheListTheFocus)
{
    QTest::keyClicks(field(), "zeta");
    ASSERT_EQ(shownNames(), QStringList({"zeta.log"}));
    QTest::keyClick(field(), Qt::Key_Escape);
    EXPECT_EQ(m_pane->filterText(), "");
    EXPECT_TRUE(bar().isHidden());
    EXPECT_EQ(shownNames().size(), 5);
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_view->tableView()->hasFocus(); }));
}

TEST_F(QuickFilterBarTest, ReturnKeepsTheRowsFilteredAndDeletingTheLastCharacterClosesTheBar)
{
    QTest::keyClicks(field(), "no");
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_TRUE(bar().isHidden());
    // After Return the field and the pane differ: the field is empty while the pane still filters
    // by "no".
    EXPECT_EQ(field()->text(), "");
    EXPECT_EQ(m_pane->filterText(), "no");
    EXPECT_EQ(shownNames(), QStringList({"notes.md"}));

    m_view->showQuickFilter();
    QTest::keyClicks(field(), "z");
    // One Backspace empties the field, so the reopened bar can't have kept "no" in front of the
    // "z".
    QTest::keyClick(field(), Qt::Key_Backspace);
    EXPECT_TRUE(bar().isHidden());
    EXPECT_EQ(m_pane->filterText(), "");
    EXPECT_EQ(shownNames().size(), 5);
}

TEST_F(QuickFilterBarTest, TabExtendsTheTextToTheBeginningTheShownNamesShare)
{
    QTest::keyClicks(field(), "rep");
    QTest::keyClick(field(), Qt::Key_Tab);
    // Spelled as in the first name shown.
    EXPECT_EQ(field()->text().toLower(), "report");
    EXPECT_EQ(m_pane->filterText(), field()->text());
    EXPECT_TRUE(field()->hasFocus());

    // The dash leaves one row, whose whole name is then the shared beginning.
    QTest::keyClicks(field(), "-");
    QTest::keyClick(field(), Qt::Key_Tab);
    EXPECT_EQ(field()->text(), "report-2.txt");
}

TEST_F(QuickFilterBarTest, ArrowsMoveTheListCursorWithoutLeavingTheField)
{
    // Starts at row 1 so that both arrows have a row to move to.
    m_pane->moveCursorTo(1);
    QTest::keyClick(field(), Qt::Key_Down);
    EXPECT_EQ(m_pane->cursorIndex(), 2);
    QTest::keyClick(field(), Qt::Key_Up);
    EXPECT_EQ(m_pane->cursorIndex(), 1);
    EXPECT_TRUE(field()->hasFocus());
}

// A refresh that lands while the user has just opened the bar must not
// close it under the cursor.
TEST_F(QuickFilterBarTest, AFullReloadKeepsAnOpenBarWhoseFieldHasTheFocus)
{
    // Waits in an event loop until the refresh is done, then reloads directly, so the bar is
    // checked right after a reload.
    QCoro::waitFor(m_pane->refresh());
    m_view->reloadTableView();
    EXPECT_FALSE(bar().isHidden());

    // Without the focus, an empty filter's bar goes with the next reload.
    m_view->restoreFocusToFileView();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !field()->hasFocus(); }));
    m_view->reloadTableView();
    EXPECT_TRUE(bar().isHidden());
}

struct PrefixCase
{
    QStringList names;
    // Holds no value when the names share nothing, when one of them is empty and when there are
    // none; an empty string is never expected.
    std::optional<QString> prefix;
};

class LongestCommonPrefixTest : public ::testing::TestWithParam<PrefixCase>
{
};

TEST_P(LongestCommonPrefixTest, ComparesLowerCasedAndKeepsTheFirstSpelling)
{
    EXPECT_EQ(QuickFilterBar::longestCommonPrefix(GetParam().names), GetParam().prefix);
}

INSTANTIATE_TEST_SUITE_P(Names, LongestCommonPrefixTest,
                         ::testing::Values(PrefixCase{{"Report.txt", "report-2.txt"},
                                                      QStringLiteral("Report")},
                                           PrefixCase{{"alpha", "beta"}, std::nullopt},
                                           PrefixCase{{"single"}, QStringLiteral("single")},
                                           PrefixCase{{}, std::nullopt}, PrefixCase{{"", "a"}, std::nullopt},
                                           PrefixCase{{"abc", "ABD", "abx"}, QStringLiteral("ab")}));

}  // namespace
