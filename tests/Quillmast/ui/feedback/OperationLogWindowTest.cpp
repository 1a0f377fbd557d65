/*
 * Checks the log window against an OperationHistoryManager kept in a temporary file. Records are
 * written by one manager and read back by another, added while the window is open, or cleared
 * through its button. In each case the table and the empty label must match the history, with the
 * newest entry in row 0.
 */
#include "Quillmast/ui/feedback/OperationLogWindow.h"

#include "Quillmast/model/activity/ActivityItem.h"
#include "Quillmast/model/activity/OperationHistoryManager.h"

#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/runtime/Clock.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

class OperationLogWindowTest : public ::testing::Test
{
protected:
    // Builds an ended operation with fixed counts. The processed bytes differ widely from the
    // total, 12000 against 2048, so the size column reveals which of them it shows.
    ActivityItem ended(ActivityStatus status, const QString& source,
                       const std::optional<QString>& destination,
                       const std::optional<QString>& error = std::nullopt)
    {
        ActivityItem item;
        item.id = QUuid::createUuid();
        item.operation = QStringLiteral("Copy");
        item.source = source;
        item.destination = destination;
        item.totalFiles = 10;
        item.processedFiles = 3;
        item.totalBytes = 2048;
        item.processedBytes = 12000;
        item.status = status;
        item.error = error;
        item.startTime = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
        return item;
    }

    // A missing cell reads as an empty string, so a wrong column fails an expectation instead of
    // crashing the test.
    QString cell(const OperationLogWindow& window, int row, OperationLogWindow::Column column) const
    {
        const QTableWidgetItem* item = window.table()->item(row, column);
        return item ? item->text() : QString();
    }

    test::TempDir m_dir;
    // One minute after the start time that ended() gives its items.
    ManualClock m_clock{QDateTime(QDate(2024, 1, 1), QTime(0, 1), Qt::UTC)};
};

TEST_F(OperationLogWindowTest, listsThePersistentLogNewestFirst)
{
    {
        // The scope ends this manager before the next one opens the same file, and flush() has
        // written the records by then. What the window lists can therefore only come from the
        // file.
        OperationHistoryManager earlier(m_dir("history.json"), m_clock);
        earlier.record(ended(ActivityStatus::completed, QStringLiteral("/srv/a"), QStringLiteral("/srv/b")));
        earlier.record(ended(ActivityStatus::failed, AppPaths::homeDir() + QStringLiteral("/in"),
                             std::nullopt, QStringLiteral("Disk full")));
        earlier.flush();
    }
    OperationHistoryManager history(m_dir("history.json"), m_clock);
    OperationLogWindow window(history);

    ASSERT_EQ(window.table()->rowCount(), 2);
    EXPECT_TRUE(window.emptyLabel()->isHidden());
    // The later record comes first. Its error follows the status, the home directory is shortened
    // to "~", and a missing destination becomes a dash.
    EXPECT_EQ(cell(window, 0, OperationLogWindow::status), QStringLiteral("Failed: Disk full"));
    EXPECT_EQ(cell(window, 0, OperationLogWindow::source), QStringLiteral("~/in"));
    EXPECT_EQ(cell(window, 0, OperationLogWindow::destination), QStringLiteral("\u2014"));
    EXPECT_EQ(cell(window, 1, OperationLogWindow::status), QStringLiteral("Completed"));
    EXPECT_EQ(cell(window, 1, OperationLogWindow::files), QStringLiteral("3/10"));
    // The processed 12000 bytes, counted in thousands, and not the total of 2048.
    EXPECT_EQ(cell(window, 1, OperationLogWindow::size), QStringLiteral("12 KB"));
    EXPECT_EQ(cell(window, 1, OperationLogWindow::destination), QStringLiteral("/srv/b"));
}

TEST_F(OperationLogWindowTest, aNewRecordAppearsAtTheTop)
{
    OperationHistoryManager history(m_dir("history.json"), m_clock);
    // Opened before the record is made, so the row can only appear if the window follows the
    // history.
    OperationLogWindow window(history);
    EXPECT_FALSE(window.emptyLabel()->isHidden());

    history.record(ended(ActivityStatus::cancelled, QStringLiteral("/x"), QStringLiteral("/y")));

    ASSERT_EQ(window.table()->rowCount(), 1);
    EXPECT_EQ(cell(window, 0, OperationLogWindow::status), QStringLiteral("Cancelled"));
    EXPECT_TRUE(window.emptyLabel()->isHidden());
}

TEST_F(OperationLogWindowTest, clearLogEmptiesItAtOnce)
{
    OperationHistoryManager history(m_dir("history.json"), m_clock);
    history.record(ended(ActivityStatus::completed, QStringLiteral("/x"), std::nullopt));
    OperationLogWindow window(history);

    // The button is found by its text; if none matched, the row would stay and the checks below
    // would fail.
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Clear Log"))
            button->click();
    }

    EXPECT_EQ(window.table()->rowCount(), 0);
    // The history itself must be empty too, not just the table.
    EXPECT_TRUE(history.entries().isEmpty());
    EXPECT_FALSE(window.emptyLabel()->isHidden());
}

}  // namespace
