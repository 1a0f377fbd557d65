/*
 * Checks that the pane's selection and the one seen by accessibility clients stay in step in both
 * directions. From the pane, a test sets indices or the cursor, calls refreshCursorAndSelection()
 * and reads the list's accessible table. From the client, it selects rows through that table and
 * then reads the pane's selection and cursor. The parent entry in row 0 must never appear as
 * selected.
 */
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/Quillmast/ui/PaneViewFixture.h"
#include "tests/support/QtPrinters.h"

#include <QAccessible>
#include <QApplication>
#include <QItemSelectionModel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A shown list of a folder holding the folder "sub" and the files "a.txt"
// to "c.txt", below the parent entry, read as a screen reader reads it.
class ListSelectionMirrorTest : public test::PaneViewFixture
{
protected:
    void SetUp() override
    {
        m_folder.mkdir("sub");
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            m_folder.file(QString::fromLatin1(name), "x");
        m_pane = listedPane(m_folder.path());
        m_view = shownView(*m_pane);
    }

    // The tests below name rows by file, so they do not depend on the order of the list.
    FileTableView* table() const { return m_view->tableView(); }
    int row(const char* name) const { return rowNamed(*m_view, QString::fromLatin1(name)); }
    QAccessibleTableInterface* accessibleTable() const
    {
        // Gives null if the list has no accessible interface, which selectAsClient() checks before
        // it selects.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(table());
        return list ? list->tableInterface() : nullptr;
    }
    // The rows the list's accessible table reports as selected.
    QSet<int> listSelection() const
    {
        // As a set, since the order in which the rows are reported does not matter.
        const QList<int> rows = accessibleTable()->selectedRows();
        return QSet<int>(rows.begin(), rows.end());
    }
    // What a screen reader does: selects the rows through the list's accessible table.
    void selectAsClient(const QList<int>& rows)
    {
        // Rows are selected one call at a time, as the interface offers it, so the pane may hear
        // of a selection of several rows in steps.
        ASSERT_TRUE(accessibleTable());
        for (const int row : rows)
            ASSERT_TRUE(accessibleTable()->selectRow(row));
        ASSERT_TRUE(waitForRows(*m_view));
    }

    // The view is declared last and so goes first, before the pane it shows and the folder on
    // disk.
    test::TempDir m_folder;
    std::unique_ptr<PaneManager> m_pane;
    std::unique_ptr<PaneViewController> m_view;
};

TEST_F(ListSelectionMirrorTest, TheListSelectsWhatThePaneSelectsAndTellsClients)
{
    m_pane->setSelectedIndices({row("a.txt"), row("c.txt")});
    m_view->refreshCursorAndSelection();
    EXPECT_EQ(listSelection(), QSet<int>({row("a.txt"), row("c.txt")}));
    // A set would hide a row reported twice; the count does not.
    EXPECT_EQ(accessibleTable()->selectedRowCount(), 2);

    // With nothing selected the cursor row stands for the selection.
    m_pane->setSelectedIndices({});
    m_pane->setCursorIndex(row("b.txt"));
    m_view->refreshCursorAndSelection();
    EXPECT_EQ(listSelection(), QSet<int>{row("b.txt")});
}

TEST_F(ListSelectionMirrorTest, TheParentEntryIsNeverReportedAsSelected)
{
    // The rest of the test relies on the parent entry being row 0, so it stops here if that does
    // not hold.
    ASSERT_TRUE(m_pane->filteredItems().at(0).isParentDirectoryEntry());
    // Selects the parent entry together with a real folder: the folder must be reported and row 0
    // left out.
    m_pane->setSelectedIndices({0, row("sub")});
    m_view->refreshCursorAndSelection();
    EXPECT_EQ(listSelection(), QSet<int>{row("sub")});

    m_pane->setSelectedIndices({});
    // With an empty selection the cursor row would stand in for it, but not when that row is the
    // parent entry, so nothing is reported.
    m_pane->setCursorIndex(0);
    m_view->refreshCursorAndSelection();
    EXPECT_TRUE(listSelection().isEmpty());
}

TEST_F(ListSelectionMirrorTest, AClientSelectingSeveralRowsSelectsThemWithTheCursorOnTheFirst)
{
    int clicks = 0;
    NotificationToken token = m_center.addObserver(FileTableView::paneDidReceiveClick, nullptr,
                                                   [&](const Notification&) { ++clicks; });
    // Clears the table's own selection first, so that a row mirrored from the cursor is not
    // counted among the client's.
    table()->clearSelection();
    // Begins with the last file on purpose: the cursor has to end on the topmost selected row,
    // "a.txt", and not on the one selected first.
    selectAsClient({row("c.txt"), row("a.txt"), row("b.txt")});
    EXPECT_EQ(m_pane->selectedIndices(), QSet<int>({row("a.txt"), row("b.txt"), row("c.txt")}));
    EXPECT_EQ(m_pane->cursorIndex(), row("a.txt"));
    // At least one, since three separate calls may be announced together or one by one.
    EXPECT_GE(clicks, 1);
    // The observer refers to the local counter, so it has to be gone before the test returns.
    m_center.removeObserver(token);
}

TEST_F(ListSelectionMirrorTest, AClientSelectingOneRowIsAPlainClick)
{
    // Two other rows are selected beforehand, so the test shows that a single row replaces the old
    // selection instead of joining it.
    m_pane->setSelectedIndices({row("a.txt"), row("b.txt")});
    m_view->refreshCursorAndSelection();
    table()->clearSelection();
    ASSERT_TRUE(waitForRows(*m_view));
    selectAsClient({row("sub")});
    EXPECT_EQ(m_pane->selectedIndices(), QSet<int>{row("sub")});
    EXPECT_EQ(m_pane->cursorIndex(), row("sub"));
    // Reads the list once more: it must agree with the pane after the client's change, with no
    // explicit refresh in between.
    EXPECT_EQ(listSelection(), QSet<int>{row("sub")});
}

}  // namespace
