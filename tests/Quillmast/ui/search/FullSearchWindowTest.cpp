/*
 * Drives a FullSearchWindow over a small temporary folder and checks its controls, its shortcuts
 * and the results it shows. The fixture creates three files, two of them with "report" in the
 * name, and passes callbacks that record what the window gives back. Searches run asynchronously,
 * so the tests go through searchFor(), or wait on the engine themselves when a shortcut started
 * the search, before they read the table, the labels or the results.
 */
#include "Quillmast/ui/search/FullSearchWindow.h"

#include "Quillmast/model/search/SearchEngine.h"
#include "Quillmast/model/search/SearchHistory.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/UserDefaults.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class FullSearchWindowTest : public ::testing::Test
{
protected:
    FullSearchWindowTest()
    {
        m_dir.file(QStringLiteral("report.txt"), "x");
        m_dir.file(QStringLiteral("sub/report-2.md"), "y");
        m_dir.file(QStringLiteral("other.txt"), "z");
        m_window = new FullSearchWindow(
            m_dir.path(), nullptr, [this](const QString& path) { m_selected.append(path); },
            [this](const FullSearchWindow::SentResults& sent) { m_sent = sent.items.size(); }, m_defaults);
    }
    ~FullSearchWindowTest() override { delete m_window.data(); }

    // Waits for the engine to finish, then calls updateUI() itself, so the table and labels show
    // the outcome when it returns. A failed wait ends only this helper, not the test that called
    // it.
    void searchFor(const QString& query)
    {
        m_window->searchField()->setText(query);
        m_window->doSearch();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !m_window->searchEngine().isSearching(); }, 30000));
        m_window->updateUI();
    }

    // m_defaults takes its path from m_dir, so m_dir has to be declared first.
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    // Becomes null if the window is deleted elsewhere, which leaves the destructor's delete with
    // nothing to do.
    QPointer<FullSearchWindow> m_window;
    QStringList m_selected;
    // -1 means the callback was not called, which a count of 0 could not show.
    qsizetype m_sent = -1;
};

TEST_F(FullSearchWindowTest, StartsWithItsControlsAndTexts)
{
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Search Files"));
    EXPECT_EQ(m_window->searchField()->placeholderText(), QStringLiteral("Enter search query..."));
    EXPECT_EQ(m_window->modeControl()->currentIndex(), 1);
    EXPECT_EQ(m_window->modeControl()->itemText(1), QStringLiteral("Deep"));
    EXPECT_EQ(m_window->caseSensitiveBox()->toolTip(), QStringLiteral("Ctrl+/ to toggle"));
    EXPECT_EQ(m_window->regexBox()->toolTip(), QStringLiteral("Ctrl+E to toggle"));
    EXPECT_FALSE(m_window->archiveContentBox()->isEnabled());
    m_window->searchArchivesBox()->setChecked(true);
    EXPECT_TRUE(m_window->archiveContentBox()->isEnabled());
    EXPECT_EQ(m_window->statusLabel()->text(), QStringLiteral("Ready to search"));
}

TEST_F(FullSearchWindowTest, ReadsTheFileTypeField)
{
    EXPECT_EQ(FullSearchWindow::fileTypes(QStringLiteral("  ")), std::nullopt);
    // Blanks alone give no list at all, while commas alone give a list with no entries, so a
    // caller can tell the two apart.
    EXPECT_EQ(FullSearchWindow::fileTypes(QStringLiteral(" , ,")), QStringList());
    // Entries are trimmed and lowercased, but a leading dot and duplicates stay.
    EXPECT_EQ(FullSearchWindow::fileTypes(QStringLiteral("TXT, md,.c,txt")),
              (QStringList{"txt", "md", ".c", "txt"}));
}

TEST_F(FullSearchWindowTest, ABlankQueryStartsNothing)
{
    m_window->searchField()->setText(QStringLiteral("   "));
    m_window->doSearch();
    EXPECT_FALSE(m_window->searchEngine().isSearching());
    EXPECT_TRUE(m_window->searchEngine().currentQuery().isEmpty());
}

TEST_F(FullSearchWindowTest, ShowsHitsAndTakesOneBackRecordingHistory)
{
    searchFor(QStringLiteral("report"));
    ASSERT_EQ(m_window->resultsTable()->rowCount(), 2);
    EXPECT_TRUE(m_window->statusLabel()->text().startsWith(QStringLiteral("2 results in ")));
    m_window->resultsTable()->setCurrentCell(0, 1);
    // Read before the hit is taken; row 0 of the table stands for the first of the engine's
    // results.
    const QString taken = m_window->searchEngine().results()[0].item().path();
    m_window->doSelectResult();
    EXPECT_EQ(m_selected, QStringList{taken});
    SearchHistory history(m_defaults);
    ASSERT_EQ(history.entries().size(), 1u);
    EXPECT_EQ(history.entries()[0].resultCount, 2);
    EXPECT_EQ(history.entries()[0].path, m_dir.path());
}

TEST_F(FullSearchWindowTest, CtrlReturnSendsAllHitsAndAnEmptyTableKeepsTheWindow)
{
    m_window->show();
    // Nothing has been searched yet, so the table is empty: no callback and no closing.
    QTest::keyClick(m_window, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(m_sent, -1);
    EXPECT_TRUE(m_window->isVisible());
    searchFor(QStringLiteral("report"));
    QTest::keyClick(m_window->resultsTable(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(m_sent, 2);
}

TEST_F(FullSearchWindowTest, ControlEFlipsRegexAndSearchesOnlyWithText)
{
    m_window->show();
    // Keys reach a window that is active; its shortcuts act only then.
    QApplication::setActiveWindow(m_window);
    QTest::keyClick(m_window, Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(m_window->regexBox()->isChecked());
    // Gives a queued search time to start, so that the empty query below means none was asked for.
    QTest::qWait(20);
    EXPECT_TRUE(m_window->searchEngine().currentQuery().isEmpty());
    m_window->searchField()->setText(QStringLiteral("rep.rt"));
    // With text in the field, the flip starts a search by itself. It may begin later, so the test
    // first waits for the query to appear.
    QTest::keyClick(m_window, Qt::Key_Slash, Qt::ControlModifier);
    EXPECT_TRUE(m_window->caseSensitiveBox()->isChecked());
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return !m_window->searchEngine().currentQuery().isEmpty(); }, 10000));
    // The search it started ends before the window goes.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_window->searchEngine().isSearching(); }, 30000));
}

TEST_F(FullSearchWindowTest, AFailedSearchKeepsItsStatusLineAndNamesTheErrorBeneath)
{
    m_window->show();
    m_window->regexBox()->setChecked(true);
    // An opening bracket alone is no valid pattern, so the search ends with an error and no hits.
    searchFor(QStringLiteral("("));
    ASSERT_NE(m_window->searchEngine().error(), nullptr) << "fd and rg refuse the pattern";
    EXPECT_TRUE(m_window->statusLabel()->text().startsWith(QStringLiteral("0 results in ")));
    EXPECT_TRUE(m_window->errorLabel()->isVisible());
    EXPECT_TRUE(m_window->errorLabel()->text().contains(QStringLiteral("unclosed group")))
        << m_window->errorLabel()->text().toStdString();
    EXPECT_TRUE(m_window->errorLabel()->text().contains(m_dir.path()));

    // The regex box is still checked; a pattern that works has to clear the earlier error.
    searchFor(QStringLiteral("report"));
    EXPECT_TRUE(m_window->statusLabel()->text().startsWith(QStringLiteral("2 results in ")));
    EXPECT_FALSE(m_window->errorLabel()->isVisible());
}

TEST_F(FullSearchWindowTest, CtrlEInTheQueryFieldFlipsRegexAndSearchesAgain)
{
    m_window->show();
    QApplication::setActiveWindow(m_window);
    m_window->searchField()->setFocus();
    QTest::keyClicks(m_window->searchField(), QStringLiteral("rep.rt"));
    // The key goes to the line edit, which has the focus, and must flip the box without altering
    // the text.
    QTest::keyClick(m_window->searchField(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(m_window->regexBox()->isChecked());
    EXPECT_EQ(m_window->searchField()->text(), QStringLiteral("rep.rt"));
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return m_window->searchEngine().currentQuery() == "rep.rt"; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_window->searchEngine().isSearching(); }, 30000));
    EXPECT_EQ(m_window->searchEngine().results().size(), 2u) << "rep.rt as a pattern";

    QTest::keyClick(m_window->searchField(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_FALSE(m_window->regexBox()->isChecked());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_window->searchEngine().isSearching(); }, 30000));
    // The query text is the same as before, so only the results can show that the literal search
    // has run: no file name contains "rep.rt".
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_window->searchEngine().results().empty(); }, 10000))
        << "rep.rt as text";
}

TEST_F(FullSearchWindowTest, APatternFindsANameThatIsNoUtf8)
{
    // The bytes FF and FE occur in no valid UTF-8. The literal is split after \xfe because a hex
    // escape takes in all the hex digits that follow, and b, a and d are such digits.
    const QString undecodable = PathCodec::decode("needle\xff\xfe"
                                                  "bad.txt");
    m_dir.file(undecodable, "x");
    m_dir.file(QStringLiteral("needle_2.txt"), "x");
    m_window->regexBox()->setChecked(true);
    for (const int mode : {0, 1, 2}) {
        m_window->modeControl()->setCurrentIndex(mode);
        // The character class has to match the undecodable byte after "needle"; needle_2.txt drops
        // out because of its underscore.
        searchFor(QStringLiteral("needle[^0-9_]"));
        ASSERT_EQ(m_window->resultsTable()->rowCount(), 1) << "mode " << mode;
        EXPECT_EQ(PathCodec::encode(m_window->searchEngine().results()[0].item().path()),
                  PathCodec::encode(m_dir.path())
                      + "/needle\xff\xfe"
                        "bad.txt");
    }
}

}  // namespace
