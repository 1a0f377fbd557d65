#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/ui/archives/ArchiveLoadingOverlay.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/TessalCore/archive/ArchiveTestTools.h"
#include "tests/support/ProcessEnd.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>

namespace {

constexpr int kToolWait = 60000;

// The window's keys on a 1 GiB ZIP of zeros: opening and unpacking it can
// both be left, and leave the folder and the pane as they were.
class ArchiveWindowTest : public test::PaneFixture
{
protected:
    ArchiveWindowTest()
    {
        test::writeZipOfZeros(m_folder(QStringLiteral("zeros.zip")));
        m_window = std::make_unique<MainWindow>(windowServices(ThemeManager::shared(), m_activities));
        showListed(*m_window);
        QCoro::waitFor(pane().navigate(m_folder.path()));
        pane().setCursorIndex(rowOf(pane(), QStringLiteral("zeros.zip")));
        paneList()->setFocus();
        m_before = entries();
        m_earlier = test::childProcesses();
    }

    PaneManager& pane() const { return m_window->dualPaneController().activePaneManager(); }
    QWidget* paneList() const { return m_window->dualPaneController().activePaneController().tableView(); }
    QStringList entries() const
    {
        return QDir(m_folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // Children that were not there before the test pressed a key.
    QList<int> newChildren() const
    {
        QList<int> children = test::childProcesses();
        children.removeIf([&](int pid) { return m_earlier.contains(pid); });
        return children;
    }
    void expectEnded(const QList<int>& tools) const
    {
        for (const int pid : tools) {
            EXPECT_TRUE(test::endsWithinPatience(pid)) << pid;
            // An ended child stays listed until the event loop has reaped it.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !test::childProcesses().contains(pid); }, kToolWait))
                << pid;
        }
        // The staging folder goes once the unpacking has heard of the end.
        EXPECT_TRUE(QTest::qWaitFor([&] { return entries() == m_before; }, kToolWait))
            << entries().join(QLatin1Char(',')).toStdString();
    }

    test::ScopedHome m_home;
    test::TempDir m_folder;
    ActivityManager m_activities{m_clock};
    std::unique_ptr<MainWindow> m_window;
    QStringList m_before;
    QList<int> m_earlier;
};

TEST_F(ArchiveWindowTest, EscapeOnTheOpeningOverlayLeavesThePaneInItsFolder)
{
    QTest::keyClick(paneList(), Qt::Key_Return);
    auto* overlay = m_window->findChild<ArchiveLoadingOverlay*>();
    ASSERT_TRUE(overlay);
    QList<int> tools;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // A ZIP is read in-process; whatever tool a format runs is a child.
            tools = newChildren();
            return overlay->isVisible() && overlay->cancelButton()->isVisible();
        },
        kToolWait));

    // The overlay took the keyboard: its Cancel holds the focus.
    QTest::keyClick(overlay->cancelButton(), Qt::Key_Escape);

    EXPECT_FALSE(overlay->isVisible());
    expectEnded(tools);
    EXPECT_FALSE(pane().isInArchive());
    EXPECT_EQ(pane().currentPath(), m_folder.path());
}

// The overlay's Cancel held the keyboard while the archive opened; the pane
// has it back once the members show.
TEST_F(ArchiveWindowTest, AnOpenedArchiveGivesTheKeyboardBackToItsPane)
{
    ASSERT_EQ(QApplication::focusWidget(), paneList());
    QTest::keyClick(paneList(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane().isInArchive(); }, kToolWait));
    EXPECT_EQ(QApplication::focusWidget(), paneList());
}

TEST_F(ArchiveWindowTest, ExtractingIsAnActivityWhoseCancelChangesNothing)
{
    QTest::keyClick(paneList(), Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !m_activities.activities().isEmpty()
                && m_activities.activities().first().processedBytes > 0;
        },
        kToolWait));
    const ActivityItem running = m_activities.activities().first();
    EXPECT_EQ(running.operation, "Extracting zeros.zip");
    EXPECT_EQ(running.totalBytes, qint64(1) << 30);
    EXPECT_EQ(running.status, ActivityStatus::running);
    const QList<int> tools = newChildren();
    ASSERT_FALSE(tools.isEmpty());

    m_activities.cancelActivity(running.id);

    expectEnded(tools);
    EXPECT_EQ(m_activities.activity(running.id)->status, ActivityStatus::cancelled);
}

}  // namespace
