#include "Quillmast/model/foldersync/FolderSyncSession.h"

#include "TessalCore/core/TessalError.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/foldersync/FolderSyncFixture.h"
#include "tests/support/TempDir.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class FolderSyncSessionTest : public test::FolderSyncFixture
{
protected:
    FolderSyncSessionTest()
        : m_session(m_left, m_right, m_prompter)
    {
        QObject::connect(&m_session, &FolderSyncSession::changed, [this] {
            if (m_statuses.isEmpty() || m_statuses.last() != m_session.statusText())
                m_statuses.append(m_session.statusText());
        });
    }

    void compare() { QCoro::waitFor(m_session.compare()); }
    // Five new files on the left, a to e.
    void fiveNewFiles()
    {
        for (const char* name : {"a", "b", "c", "d", "e"})
            file(left(QString::fromLatin1(name)), name, 10);
    }
    // Answers the confirmation with Synchronize and runs the rows.
    void synchronize()
    {
        m_prompter.expect(QStringLiteral("Confirm Synchronization"), AlertAnswer::button(0));
        QCoro::waitFor(m_session.synchronize());
    }

    test::ScriptedPrompter m_prompter;
    FolderSyncSession m_session;
    QStringList m_statuses;
};

TEST_F(FolderSyncSessionTest, AComparisonCountsRowsAndDifferences)
{
    file(left("same"), "1", 0);
    file(right("same"), "1", 0);
    file(left("new"), "2", 0);
    compare();
    EXPECT_EQ(m_session.statusText(), "2 items compared, 1 differences found");
    EXPECT_EQ(m_session.allItems().size(), 2u);
    // Equal rows are hidden until "All" is on.
    ASSERT_EQ(m_session.filteredItems().size(), 1u);
    EXPECT_EQ(m_session.filteredItems().front().relativePath, "new");
    EXPECT_TRUE(m_session.canSynchronize());
    m_session.setFilters({true, true, false, true});
    ASSERT_EQ(m_session.filteredItems().size(), 1u);
    EXPECT_EQ(m_session.filteredItems().front().relativePath, "same");
}

TEST_F(FolderSyncSessionTest, OnlyShownRowsAreSynchronizedAndTheListIsComparedAgain)
{
    file(left("only-left"), "L", 0);
    file(right("only-right"), "R", 0);
    compare();
    m_session.setFilters({false, true, false, true});
    m_prompter.expect(QStringLiteral("Confirm Synchronization"), AlertAnswer::button(0));
    QCoro::waitFor(m_session.synchronize());
    EXPECT_EQ(m_prompter.asked().first().informativeText,
              "1 items will be synchronized. This cannot be undone.");
    EXPECT_TRUE(exists(left("only-right")));
    EXPECT_FALSE(exists(right("only-left")));
    EXPECT_TRUE(m_statuses.contains("Synchronizing... 1/1"));
    EXPECT_TRUE(m_statuses.contains("Synchronization complete!"));
    EXPECT_EQ(m_session.statusText(), "2 items compared, 1 differences found");
}

TEST_F(FolderSyncSessionTest, NothingShownToSyncSaysSo)
{
    file(left("x"), "1", 0);
    compare();
    m_session.setFilters({true, true, false, true});
    m_prompter.expect(QStringLiteral("Nothing to Synchronize"), AlertAnswer::button(0));
    QCoro::waitFor(m_session.synchronize());
    EXPECT_FALSE(exists(right("x")));
}

TEST_F(FolderSyncSessionTest, AFailureOnTheThirdOfFiveRowsStopsThereAndIsShown)
{
    fiveNewFiles();
    compare();
    m_session.setEngineHooks({[](FolderSyncEngine::ReplaceStep step, const QString& destination) {
        if (step == FolderSyncEngine::ReplaceStep::staged && destination.endsWith(QLatin1String("/c")))
            throw TessalError::permissionDenied(destination);
    }});
    m_prompter.expect(QStringLiteral("Confirm Synchronization"), AlertAnswer::button(0))
        .expect(QStringLiteral("Synchronization Failed"), AlertAnswer::button(0));
    QCoro::waitFor(m_session.synchronize());
    EXPECT_TRUE(m_statuses.contains("Synchronizing... 2/5"));
    EXPECT_FALSE(m_statuses.contains("Synchronizing... 3/5"));
    EXPECT_EQ(m_session.statusText(), "Synchronization failed");
    EXPECT_TRUE(exists(right("a")) && exists(right("b")));
    EXPECT_FALSE(exists(right("c")) || exists(right("d")) || exists(right("e")));
    EXPECT_TRUE(leftovers(m_right).isEmpty());
    EXPECT_FALSE(m_session.canSynchronize());
    compare();
    EXPECT_TRUE(m_session.canSynchronize());
}

TEST_F(FolderSyncSessionTest, StoppingAfterTheSecondRowFinishesItAndStartsNoOther)
{
    fiveNewFiles();
    compare();
    m_session.setEngineHooks({[this](FolderSyncEngine::ReplaceStep step, const QString& destination) {
        // Asked on the worker while the second row is under way.
        if (step == FolderSyncEngine::ReplaceStep::staged && destination.endsWith(QLatin1String("/b")))
            m_session.stop();
    }});
    synchronize();
    EXPECT_EQ(contentOf(right("a")), "a");
    EXPECT_EQ(contentOf(right("b")), "b");
    EXPECT_FALSE(exists(right("c")) || exists(right("d")) || exists(right("e")));
    EXPECT_EQ(m_session.statusText(), "Synchronization stopped");
}

TEST_F(FolderSyncSessionTest, AFolderCopiedWholeCountsItsContentsAsDone)
{
    file(left("tree/one"), "1", 0);
    file(left("tree/two"), "2", 0);
    compare();
    synchronize();
    EXPECT_TRUE(m_statuses.contains("Synchronizing... 3/3"));
    EXPECT_TRUE(trashed().isEmpty());
    EXPECT_EQ(m_session.statusText(), "3 items compared, 0 differences found");
}

TEST_F(FolderSyncSessionTest, OfTwoComparisonsOnlyTheNewerIsShown)
{
    file(left("from-first"), "1", 0);
    const QString other = m_dir.mkdir(QStringLiteral("Other"));
    file(other + "/from-second", "2", 0);
    auto first = m_session.compare();
    m_session.setLeftPath(other);
    auto second = m_session.compare();
    QCoro::waitFor(std::move(second));
    QCoro::waitFor(std::move(first));
    ASSERT_EQ(m_session.allItems().size(), 1u);
    EXPECT_EQ(m_session.allItems().front().relativePath, "from-second");
}

TEST_F(FolderSyncSessionTest, ChangingAPathKeepsTheRowsButWaitsForACompare)
{
    file(left("x"), "1", 0);
    compare();
    m_session.setRightPath(m_dir.mkdir(QStringLiteral("Elsewhere")));
    EXPECT_EQ(m_session.allItems().size(), 1u);
    EXPECT_FALSE(m_session.canSynchronize());
}

TEST_F(FolderSyncSessionTest, SwapComparesAgainOnlyWhenThereWereRows)
{
    QSignalSpy compared(&m_session, &FolderSyncSession::compared);
    m_session.swapPaths();
    EXPECT_EQ(m_session.leftPath(), m_right);
    EXPECT_EQ(m_session.statusText(), "Click Compare to analyze directories");
    file(right("x"), "1", 0);
    compare();
    m_session.swapPaths();
    EXPECT_TRUE(compared.count() == 2 || compared.wait());
    EXPECT_EQ(m_session.allItems().front().status, SyncStatus::rightOnly);
}

TEST_F(FolderSyncSessionTest, ThePresetNameJoinsTheFolderNames)
{
    FolderSyncSession session(QStringLiteral("/a/Photos"), QStringLiteral("/b/Backup"), m_prompter);
    EXPECT_EQ(session.defaultPresetName(), "Photos ⇄ Backup");
    FolderSyncSession atRoot(QStringLiteral("/"), QStringLiteral("/b/Backup"), m_prompter);
    EXPECT_EQ(atRoot.defaultPresetName(), "");
}

}  // namespace
