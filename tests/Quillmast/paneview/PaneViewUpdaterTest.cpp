/*
 * Checks that PaneViewUpdater gathers the changes made to a pane in one turn of the event loop
 * into a single queued pass, which signals either a full reload or a refresh of rows. The fixture
 * builds a pane of 30 files and an updater on that pane's location, rows, load and options. Each
 * test attaches signal spies, changes the pane, runs the queued calls and then counts the signals.
 */
#include "Quillmast/model/paneview/PaneViewUpdater.h"

#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QCoreApplication>
#include <QSignalSpy>

namespace {

class PaneViewUpdaterTest : public test::PaneFixture
{
protected:
    void SetUp() override
    {
        // The pane comes first, since the updater is built from its parts.
        m_pane = paneWithRows(test::numberedFiles(30));
        m_updater = std::make_unique<PaneViewUpdater>(m_pane->location(), m_pane->rows(), m_pane->load(),
                                                      m_pane->options());
    }

    static void runQueuedCalls()
    {
        // Several rounds, so that calls queued while an earlier one is handled get their turn too.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Declared before the updater, so it is destroyed after it and the objects the updater was
    // given are still there when it goes.
    std::unique_ptr<PaneManager> m_pane;
    std::unique_ptr<PaneViewUpdater> m_updater;
};

TEST_F(PaneViewUpdaterTest, TenCursorMovesInOneTurnAreOneRowRefresh)
{
    QSignalSpy full(m_updater.get(), &PaneViewUpdater::fullReloadDue);
    QSignalSpy rows(m_updater.get(), &PaneViewUpdater::rowRefreshDue);

    // The second argument alternates, so moves of both kinds must fold into the same request.
    for (int i = 0; i < 10; ++i)
        m_pane->moveCursor(1, i % 2 == 0);
    EXPECT_TRUE(m_updater->isScheduled());
    EXPECT_EQ(rows.count(), 0) << "nothing runs before the queued pass";
    runQueuedCalls();

    EXPECT_EQ(rows.count(), 1);
    EXPECT_EQ(full.count(), 0);
    EXPECT_FALSE(m_updater->isScheduled());
}

TEST_F(PaneViewUpdaterTest, AListingChangeAmongCursorMovesMakesOneFullReload)
{
    QSignalSpy full(m_updater.get(), &PaneViewUpdater::fullReloadDue);
    QSignalSpy rows(m_updater.get(), &PaneViewUpdater::rowRefreshDue);

    // Cursor moves stand on both sides of the listing change: the full reload must win whether the
    // row request comes before or after it, and it replaces the row refresh.
    m_pane->moveCursor(1, false);
    m_pane->setItems(test::numberedFiles(31));
    m_pane->applySortAndFilter();
    m_pane->moveCursor(1, false);
    runQueuedCalls();

    EXPECT_EQ(full.count(), 1);
    EXPECT_EQ(rows.count(), 0);
}

TEST_F(PaneViewUpdaterTest, AChangeAfterAPassQueuesTheNextPass)
{
    QSignalSpy full(m_updater.get(), &PaneViewUpdater::fullReloadDue);
    QSignalSpy rows(m_updater.get(), &PaneViewUpdater::rowRefreshDue);
    // The filter change needs a full reload. If that request outlived its pass, the cursor move
    // below would cause a second full reload in place of the row refresh.
    m_pane->setFilterText(QStringLiteral("1"));
    runQueuedCalls();
    m_pane->moveCursor(1, false);
    runQueuedCalls();

    EXPECT_EQ(full.count(), 1);
    EXPECT_EQ(rows.count(), 1) << "the full request was consumed by the first pass";
}

struct ContentChange
{
    const char* name;
    std::function<void(PaneManager&)> change;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one the fixture already has.
class PaneViewUpdaterContent : public PaneViewUpdaterTest, public ::testing::WithParamInterface<ContentChange>
{
};

TEST_P(PaneViewUpdaterContent, AsksForAFullReload)
{
    QSignalSpy full(m_updater.get(), &PaneViewUpdater::fullReloadDue);
    QSignalSpy rows(m_updater.get(), &PaneViewUpdater::rowRefreshDue);
    GetParam().change(*m_pane);
    runQueuedCalls();
    // The number of reloads is left open, as one change may lead to more than one pass; a row
    // refresh must not appear at all.
    EXPECT_GE(full.count(), 1);
    EXPECT_EQ(rows.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PaneViewUpdaterContent,
    ::testing::Values(
        ContentChange{"rows", [](PaneManager& pane) { pane.setFilterText(QStringLiteral("2")); }},
        ContentChange{"folder", [](PaneManager& pane) { pane.setCurrentPath(QStringLiteral("/x")); }},
        ContentChange{"viewMode", [](PaneManager& pane) { pane.setViewMode(ViewMode::icon); }},
        ContentChange{"tabs", [](PaneManager& pane) { pane.addTab(QStringLiteral("/data")); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
