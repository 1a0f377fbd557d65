/*
 * Drives a pane through type-ahead search, stepping between filter matches, and the status line.
 * Typed characters go one by one into quickSearch, which extends a buffer and moves the cursor to
 * a matching row. The fixture replaces the pause that ends a prefix with one the test ends by
 * hand, so time never has to pass. Cursor positions count the parent row "[..]" as row 0 wherever
 * the pane shows one.
 */
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/pane/ManualPauses.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QSignalSpy>

namespace {

using namespace std::chrono_literals;
using test::fileItem;

class TypeAheadTest : public test::PaneFixture
{
protected:
    // Runs after m_pauses has been built and before a test body can make a pane, so the manual
    // pause is in place in time.
    TypeAheadTest() { m_pause = m_pauses.pause(); }

    // Rows: "[..]", folder docs, files alpha.txt, README.md, read.me, rebuild.sh.
    std::unique_ptr<PaneManager> namedPane()
    {
        return paneWithRows({fileItem("rebuild.sh", 1), fileItem("README.md", 2), fileItem("read.me", 3),
                             fileItem("alpha.txt", 4), fileItem("docs", 0, true)});
    }

    void type(PaneManager& pane, const QString& text)
    {
        // Feeds one UTF-16 unit per call, as separate key presses with no pause between them.
        for (QChar character : text)
            pane.quickSearch(character);
    }

    QString cursorName(const PaneManager& pane) const
    {
        return pane.filteredItems().at(pane.cursorIndex()).name();
    }

    test::ManualPauses m_pauses{&m_clock};
};

TEST_F(TypeAheadTest, CharactersTypedWithoutAPauseFormOnePrefixFromTheTop)
{
    auto pane = namedPane();
    // Fixes the row numbers used below: read.me is 3, README.md 4 and rebuild.sh 5.
    ASSERT_EQ(test::names(pane->filteredItems()),
              (QStringList{"[..]", "docs", "alpha.txt", "read.me", "README.md", "rebuild.sh"}));
    struct Case
    {
        QString typed;
        QString cursor;
    };
    const Case cases[] = {
        {"r", "read.me"}, {"rea", "read.me"}, {"readm", "README.md"}, {"REB", "rebuild.sh"},
        {"d", "docs"},    {"[", "[..]"},      {"A", "alpha.txt"},
    };
    for (const Case& c : cases) {
        // No pause ends between the cases, so without this the second case would search for "rrea"
        // instead of "rea".
        pane->clearQuickSearch();
        // Starts on rebuild.sh, which itself begins with "r". That "r" still goes to read.me shows
        // that the search begins at the top and not at the cursor.
        pane->setCursorIndex(5);
        type(*pane, c.typed);
        EXPECT_EQ(cursorName(*pane), c.cursor) << c.typed.toStdString();
        EXPECT_EQ(pane->quickSearchBuffer(), c.typed);
    }
}

TEST_F(TypeAheadTest, APauseOfASecondStartsANewPrefix)
{
    auto pane = namedPane();
    type(*pane, "r");
    ASSERT_EQ(m_pauses.pending(), (std::vector<std::chrono::milliseconds>{1000ms}));
    m_pauses.endAll();
    EXPECT_EQ(pane->quickSearchBuffer(), "");
    // Had the "r" stayed in the buffer, the prefix would now be "rd", which no row has.
    type(*pane, "d");
    EXPECT_EQ(cursorName(*pane), "docs");
}

TEST_F(TypeAheadTest, ACharacterTypedDuringThePauseKeepsTheBuffer)
{
    auto pane = namedPane();
    type(*pane, "re");
    // A new character starts another pause but does not withdraw the earlier one, so both are
    // still waiting. Ending the outdated one must have no effect.
    ASSERT_EQ(m_pauses.pendingCount(), 2);
    m_pauses.endOldest();  // the pause of "r", replaced by that of "e"
    EXPECT_EQ(pane->quickSearchBuffer(), "re");
    type(*pane, "b");
    m_pauses.endOldest();
    EXPECT_EQ(pane->quickSearchBuffer(), "reb");
    EXPECT_EQ(cursorName(*pane), "rebuild.sh");
    // What is left is the pause of "b", the latest character, and that one does empty the buffer.
    m_pauses.endAll();
    EXPECT_EQ(pane->quickSearchBuffer(), "");
}

TEST_F(TypeAheadTest, AnUnknownPrefixLeavesTheCursorAndKeepsTheBuffer)
{
    auto pane = namedPane();
    pane->setCursorIndex(3);
    type(*pane, "zq");
    EXPECT_EQ(pane->cursorIndex(), 3);
    EXPECT_EQ(pane->quickSearchBuffer(), "zq");
}

TEST_F(TypeAheadTest, ClearingEmptiesAtOnceAndTheOldPauseDoesNothingLater)
{
    auto pane = namedPane();
    type(*pane, "re");
    pane->clearQuickSearch();
    EXPECT_EQ(pane->quickSearchBuffer(), "");
    type(*pane, "a");
    EXPECT_EQ(cursorName(*pane), "alpha.txt");
    // Three pauses are waiting here: those of "r" and "e" from before the clearing, and that of
    // "a". The first two end now.
    m_pauses.endOldest();
    m_pauses.endOldest();
    EXPECT_EQ(pane->quickSearchBuffer(), "a") << "the pauses of the cleared prefix are stale";
    m_pauses.endAll();
    EXPECT_EQ(pane->quickSearchBuffer(), "");
}

TEST_F(TypeAheadTest, AGroupHeaderIsNeverChosen)
{
    auto pane = paneWithRows({fileItem("Zero.txt"), fileItem("under.txt", 10)}, "/");
    pane->setGroupBy(GroupBy::size);
    ASSERT_EQ(test::names(pane->filteredItems()),
              (QStringList{"#Zero bytes", "Zero.txt", "#Under 100 KB", "under.txt"}));
    // The header titles also begin with the typed letters and stand above the files, so a search
    // from the top that counted headers would stop on them.
    type(*pane, "u");
    EXPECT_EQ(cursorName(*pane), "under.txt");
    pane->clearQuickSearch();
    type(*pane, "z");
    EXPECT_EQ(cursorName(*pane), "Zero.txt");
}

TEST_F(TypeAheadTest, FilterMatchesStepAndWrapBothWays)
{
    // Rows: "[..]", a-log.txt, b.txt, c-log.md, d.txt; "log" matches rows 1 and 3.
    auto pane
        = paneWithRows({fileItem("a-log.txt"), fileItem("b.txt"), fileItem("c-log.md"), fileItem("d.txt")});
    pane->nextFilterMatch();
    EXPECT_EQ(pane->cursorIndex(), 0) << "no filter text: nothing happens";

    QSignalSpy rowsChanged(pane.get(), &PaneManager::filteredItemsChanged);
    pane->setFilterText("LOG");
    EXPECT_EQ(test::names(pane->filteredItems()), (QStringList{"[..]", "a-log.txt", "c-log.md"}));
    EXPECT_EQ(rowsChanged.count(), 1);
    pane->setFilterText("LOG");
    EXPECT_EQ(rowsChanged.count(), 1) << "the same text does not rebuild the rows";

    struct Step
    {
        bool forward;
        int expected;
    };
    pane->setCursorIndex(0);
    // With the filter on, the matches are rows 1 and 2, and row 0 is the parent row. Forward from
    // 2 therefore wraps to 1, and backward from 1 wraps to 2, passing over row 0 both times.
    const Step steps[] = {{true, 1}, {true, 2}, {true, 1}, {false, 2}, {false, 1}, {false, 2}};
    for (const Step& step : steps) {
        step.forward ? pane->nextFilterMatch() : pane->previousFilterMatch();
        EXPECT_EQ(pane->cursorIndex(), step.expected);
    }

    pane->setFilterText("");
    EXPECT_EQ(pane->filteredItems().size(), 5) << "an empty filter shows every row again";
}

// Names stored decomposed (as some servers and copied archives keep them)
// match text typed composed, in either case.
TEST_F(TypeAheadTest, ComposedTextFindsDecomposedNames)
{
    const QString decomposed = QStringLiteral("re\u0301sume\u0301.txt");
    const QString upper = QStringLiteral("RE\u0301VE.md");
    auto pane = paneWithRows({fileItem("alpha.txt"), fileItem(decomposed), fileItem(upper)});
    // Both accented names begin with the same two letters once case and composition are set aside,
    // so the "s" is what decides.
    type(*pane, QStringLiteral("R\u00E9s"));
    EXPECT_EQ(cursorName(*pane), decomposed);

    pane->setFilterText(QStringLiteral("\u00E9"));
    const QStringList shown = test::names(pane->filteredItems());
    EXPECT_EQ(shown.size(), 3);
    // The order of the two names is not pinned, just that both are shown beside the parent row.
    EXPECT_TRUE(shown.contains(decomposed) && shown.contains(upper));
    pane->setCursorIndex(0);
    pane->nextFilterMatch();
    EXPECT_EQ(pane->cursorIndex(), 1);
    pane->previousFilterMatch();
    EXPECT_EQ(pane->cursorIndex(), 2);
}

TEST_F(TypeAheadTest, OnlyTheCursorRowMatchingKeepsTheCursor)
{
    auto pane = paneWithRows({fileItem("one.txt"), fileItem("two.txt")});
    pane->setFilterText("two");
    // Row 0 is the parent row, so two.txt at row 1 is the single match and a step in either
    // direction comes back to it.
    pane->setCursorIndex(1);
    pane->nextFilterMatch();
    EXPECT_EQ(pane->cursorIndex(), 1);
    pane->previousFilterMatch();
    EXPECT_EQ(pane->cursorIndex(), 1);
}

TEST_F(TypeAheadTest, TheStatusLineCountsRowsOrTheSelection)
{
    auto provider = std::make_shared<test::FakeListingProvider>();
    provider->setFolder("/data", {{fileItem("a", 1000), fileItem("b", 2000), fileItem("c", 500)}});
    auto pane = makePane(provider);
    QCoro::waitFor(pane->refresh());
    // The three files add up to 3500 bytes, which is shown rounded as 4 KB.
    EXPECT_EQ(pane->statusLine(), "4 items, 4 KB") << "the parent row counts";
    // Rows 1 and 2 are a and b, together 3000 bytes. The total stays at 4 because it still counts
    // the parent row.
    pane->setSelectedIndices({1, 2});
    EXPECT_EQ(pane->statusLine(), "2 of 4 selected, 3 KB");

    auto grouped = paneWithRows({fileItem("x"), fileItem("y", 10)}, "/");
    grouped->setGroupBy(GroupBy::size);
    EXPECT_EQ(grouped->statusLine(), "2 items, 0 bytes") << "headers are not counted";
}

}  // namespace
