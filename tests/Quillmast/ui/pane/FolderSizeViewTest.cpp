/*
 * Shows a folder list with its size column and checks the sizes of folders and the bars drawn
 * under them, both with automatic sizes and when asked for by command. Sizes are read as cell
 * text, bars by looking at single pixels of the painted list. Settings have to be in place before
 * showPane(), which is why SetUp() just creates the files.
 */
#include "Quillmast/model/foldersize/FolderSizeMode.h"
#include "Quillmast/model/panecommands/FolderSizeColumn.h"
#include "Quillmast/ui/pane/FileTableModel.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "tests/Quillmast/ui/PaneViewFixture.h"

#include <QHeaderView>
#include <QTest>

namespace folderSizeViewTest {

namespace {

class FolderSizeViewTest : public test::PaneViewFixture
{
protected:
    void SetUp() override
    {
        // Nothing is put into the two folders here; the sizes the tests expect for them, 40 KB and
        // 400 bytes, match the numbers in their names.
        m_folder.mkdir(QStringLiteral("big-40000"));
        m_folder.mkdir(QStringLiteral("small-400"));
        // 4000 bytes are a tenth of the largest entry's 40000, which the bar checks rely on.
        m_folder.file(QStringLiteral("note.txt"), QByteArray(4000, 'x'));
    }

    void showPane()
    {
        // Called by each test itself, after it has stored the settings it needs.
        m_pane = listedPane(m_folder.path());
        m_view = shownView(*m_pane, QSize(700, 300));
    }

    // Looks the row up by name on each call, so the waiting loops stay right if rows move in the
    // meantime.
    QString sizeOf(const QString& name)
    {
        return cellText(*m_view, rowNamed(*m_view, name), FileColumn::size);
    }

    // Whether the row's size bar reaches the spot at fraction of its cell's width.
    bool barReaches(const QString& name, double fraction)
    {
        const FileTableView& table = *m_view->tableView();
        const int section = m_view->tableModel()->section(FileColumn::size);
        const int row = rowNamed(*m_view, name);
        // The bar area is taken to start 3 pixels inside the cell and to end 3 before its right
        // edge, hence the 6 taken off the width. In a cell 106 wide, a fraction of 0.5 gives the
        // spot 3 + 50 = 53 from the cell's left.
        const int left = table.horizontalHeader()->sectionViewportPosition(section) + 3;
        const int width = table.horizontalHeader()->sectionSize(section) - 6;
        const QPoint spot(left + int(width * fraction),
                          table.rowViewportPosition(row) + table.rowHeight(row) - 3);
        // Grabbing paints the viewport afresh, so each call sees the bars as they stand now.
        const QColor pixel = table.viewport()->grab().toImage().pixelColor(spot);
        // The bar is the folder colour, a clear blue, over the grey background.
        return pixel.blue() > pixel.red() + 40;
    }

    test::TempDir m_folder;
    std::unique_ptr<PaneManager> m_pane;
    std::unique_ptr<PaneViewController> m_view;
};

TEST_F(FolderSizeViewTest, FolderSizesFillInAndSizeBarsScaleToTheLargest)
{
    m_defaults.set(folderSizeModeKey, toRaw(FolderSizeMode::always));
    m_defaults.set(FolderSizeColumn::showSizeBarsKey, true);
    showPane();

    EXPECT_TRUE(
        QTest::qWaitFor([this] { return sizeOf(QStringLiteral("big-40000")) == QStringLiteral("40 KB"); }));
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return sizeOf(QStringLiteral("small-400")) == QStringLiteral("400 bytes"); }));
    EXPECT_EQ(sizeOf(QStringLiteral("note.txt")), QStringLiteral("4 KB"));

    // Waits for the largest bar first, since the others are measured against it; the checks below
    // then need no waiting.
    ASSERT_TRUE(QTest::qWaitFor([this] { return barReaches(QStringLiteral("big-40000"), 0.97); }));
    // 4000 of 40000 is 0.1 of the width, so the bar covers the spot at 0.05 and ends before 0.2.
    EXPECT_TRUE(barReaches(QStringLiteral("note.txt"), 0.05));
    EXPECT_FALSE(barReaches(QStringLiteral("note.txt"), 0.2)) << "a tenth of the largest";
    EXPECT_TRUE(barReaches(QStringLiteral("small-400"), 0.005)) << "never shorter than 2 %";
    // 400 of 40000 would be 0.01. Even at the 2 % minimum the bar ends well before 0.05.
    EXPECT_FALSE(barReaches(QStringLiteral("small-400"), 0.05));
}

TEST_F(FolderSizeViewTest, WithoutAutomaticSizesFoldersWaitForTheCommand)
{
    // No setting is stored here, so the list shows its defaults: the word "Folder" in place of a
    // size, and no bars.
    showPane();
    EXPECT_EQ(sizeOf(QStringLiteral("big-40000")), QStringLiteral("Folder"));
    EXPECT_FALSE(barReaches(QStringLiteral("note.txt"), 0.05)) << "bars are off by default";

    m_view->calculateFolderSizes();
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return sizeOf(QStringLiteral("big-40000")) == QStringLiteral("40 KB"); }));
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return sizeOf(QStringLiteral("small-400")) == QStringLiteral("400 bytes"); }));
}

}  // namespace

}  // namespace folderSizeViewTest
