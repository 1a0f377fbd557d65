/*
 * Drives the column header of a pane's file table and checks the column configuration behind it in
 * both directions. Menu choices, moves and resizes made in the header must reach the stored
 * configuration, while automatic fitting to the pane's width must change just what the header
 * shows. The fixture lists a small folder, and its helpers turn a FileColumn into the header
 * section the model assigns to it at that moment. Section numbers change when columns are shown or
 * hidden, so the tests ask for them again before each use. The last tests follow header clicks
 * into the pane's sort and back to the arrow.
 */
#include "Quillmast/ui/pane/PaneListColumns.h"
#include "Quillmast/ui/pane/FileTableModel.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/ThemedTableHeaderView.h"
#include "tests/Quillmast/ui/PaneViewFixture.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTest>

namespace paneListColumnsTest {

namespace {

class PaneListColumnsTest : public test::PaneViewFixture
{
protected:
    void SetUp() override
    {
        m_folder.file(QStringLiteral("a.txt"), "a");
        m_folder.file(QStringLiteral("bb.txt"), "bbbb");
        // Both files are written before the pane is made, so the listing finds them.
        m_pane = listedPane(m_folder.path());
        m_view = shownView(*m_pane);
    }

    QHeaderView& header() const { return *m_view->tableView()->horizontalHeader(); }
    // Gives -1 for a column the configuration leaves out. That differs from a column hidden by
    // fitting, which keeps its section.
    int section(FileColumn column) const { return m_view->tableModel()->section(column); }

    // The configuration as stored, read back through a fresh store.
    QList<ColumnConfig> storedColumns()
    {
        const std::optional<QByteArray> data = m_defaults.data(ColumnConfiguration::defaultsKey);
        // Missing data and data that cannot be decoded both end as an empty list, so a test that
        // loops over the result should first check that it holds something.
        if (!data)
            return {};
        return ColumnConfig::decodeList(*data).value_or(QList<ColumnConfig>());
    }

    void triggerMenuItem(const QString& title)
    {
        // The menu is built afresh for each call, so its entries reflect the current columns. It
        // has no parent, which leaves the unique_ptr as its owner.
        std::unique_ptr<QMenu> menu(m_view->listColumns().buildHeaderContextMenu(nullptr));
        for (QAction* action : menu->actions()) {
            if (action->text() == title) {
                // The action belongs to the menu, so it has to run before the return destroys
                // both.
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no menu item " << title.toStdString();
    }

    QSet<FileColumn> hiddenColumns() const
    {
        // Collects the columns that have a section but are hidden in the header. Columns switched
        // off in the configuration have no section and so never appear here.
        QSet<FileColumn> hidden;
        for (int s = 0; s < header().count(); ++s) {
            if (header().isSectionHidden(s))
                hidden.insert(m_view->tableModel()->column(s));
        }
        return hidden;
    }

    void clickHeader(FileColumn column)
    {
        // The click lands in the middle of the section, away from the edges where a press would
        // start a resize. A section at 100 that is 80 wide is clicked at x = 140. The column must
        // have a section, as -1 has no position.
        const int s = section(column);
        QTest::mouseClick(
            header().viewport(), Qt::LeftButton, {},
            QPoint(header().sectionViewportPosition(s) + header().sectionSize(s) / 2, header().height() / 2));
    }

    // Members are destroyed in reverse order: the view goes before the pane it shows, and the pane
    // before its folder.
    test::TempDir m_folder;
    std::unique_ptr<PaneManager> m_pane;
    std::unique_ptr<PaneViewController> m_view;
};

TEST_F(PaneListColumnsTest, HeaderMenuShowsAndHidesColumnsAndSaves)
{
    std::unique_ptr<QMenu> menu(m_view->listColumns().buildHeaderContextMenu(nullptr));
    QStringList titles;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            titles.append(action->text());
        // Name is ticked but disabled, so the menu offers no way to hide it.
        if (action->text() == QStringLiteral("Name"))
            EXPECT_TRUE(action->isChecked() && !action->isEnabled());
    }
    // Separators are left out of the count, while the reset entry is included: 15 other entries
    // plus "Reset to Defaults".
    EXPECT_EQ(titles.size(), 16);
    EXPECT_EQ(titles.first(), QStringLiteral("Icon"));
    EXPECT_EQ(titles.at(1), QStringLiteral("Git"));
    EXPECT_EQ(titles.last(), QStringLiteral("Reset to Defaults"));

    // By default Owner is off and Permissions is on, so the two triggers test switching in
    // opposite directions.
    triggerMenuItem(QStringLiteral("Owner"));
    triggerMenuItem(QStringLiteral("Permissions"));

    EXPECT_GE(section(FileColumn::owner), 0);
    EXPECT_EQ(section(FileColumn::permissions), -1);
    const QList<ColumnConfig> stored = storedColumns();
    // An empty list would let the loop below pass without checking a thing.
    ASSERT_FALSE(stored.isEmpty());
    for (const ColumnConfig& config : stored) {
        if (config.column == FileColumn::owner)
            EXPECT_TRUE(config.isVisible);
        if (config.column == FileColumn::permissions)
            EXPECT_FALSE(config.isVisible);
    }

    triggerMenuItem(QStringLiteral("Reset to Defaults"));
    EXPECT_EQ(section(FileColumn::owner), -1);
    EXPECT_GE(section(FileColumn::permissions), 0);
}

TEST_F(PaneListColumnsTest, MovingAndResizingColumnsIsSaved)
{
    // Size to the far left, as a drag in the header would.
    header().moveSection(header().visualIndex(section(FileColumn::size)), 0);
    // The stored list is filtered down to visible columns, because an entry can also be stored
    // with isVisible false.
    QList<FileColumn> visibleStored;
    for (const ColumnConfig& config : storedColumns()) {
        if (config.isVisible)
            visibleStored.append(config.column);
    }
    // Size now leads, and the other default columns keep their relative order.
    EXPECT_EQ(visibleStored,
              QList<FileColumn>({FileColumn::size, FileColumn::icon, FileColumn::git, FileColumn::name,
                                 FileColumn::date, FileColumn::permissions}));

    // A header section is 6 pixels wider than the column width it stands for, so 206 in the header
    // is stored as 200.
    header().resizeSection(section(FileColumn::date), 206);
    EXPECT_DOUBLE_EQ(m_columns.width(FileColumn::date), 200) << "the gap between columns is not stored";
    // 20 is below the minimum. The configuration takes the minimum instead, and the header section
    // springs back to that minimum plus the 6 pixel gap.
    header().resizeSection(section(FileColumn::date), 20);
    EXPECT_DOUBLE_EQ(m_columns.width(FileColumn::date), minWidth(FileColumn::date));
    EXPECT_EQ(header().sectionSize(section(FileColumn::date)), int(minWidth(FileColumn::date)) + 6);
    for (const ColumnConfig& config : storedColumns()) {
        if (config.column == FileColumn::date)
            EXPECT_DOUBLE_EQ(config.width, minWidth(FileColumn::date));
    }
}

TEST_F(PaneListColumnsTest, RebuildingAndFittingStoreNothing)
{
    // Rebuilding and fitting also change sections in the header, but they must not be saved as if
    // the user had dragged a column. The key is absent at the start and has to stay so.
    m_view->rebuildColumns();
    m_view->resize(300, 400);
    QCoreApplication::processEvents();
    m_view->resize(1000, 400);
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_defaults.contains(ColumnConfiguration::defaultsKey));
}

TEST_F(PaneListColumnsTest, NarrowPanesHideColumnsInTheirOrderAndWideOnesShowThemAgain)
{
    m_columns.setVisibility(true, FileColumn::owner);
    m_columns.setVisibility(true, FileColumn::kind);
    // One announcement after both changes brings the table up to date with them.
    m_columns.announceChange();
    ASSERT_GE(section(FileColumn::owner), 0);

    QList<FileColumn> hidingOrder;
    // The pane shrinks in steps of 10 and a column is noted when first seen hidden. The steps are
    // small because hiddenColumns() returns an unordered set: two columns vanishing in one step
    // would be noted in arbitrary order.
    for (int width = 1400; width >= 150; width -= 10) {
        m_view->resize(width, 300);
        QCoreApplication::processEvents();
        for (const FileColumn column : hiddenColumns()) {
            if (!hidingOrder.contains(column))
                hidingOrder.append(column);
        }
    }
    EXPECT_EQ(hidingOrder,
              QList<FileColumn>({FileColumn::owner, FileColumn::permissions, FileColumn::kind,
                                 FileColumn::git, FileColumn::date, FileColumn::size}));
    // Icon and Name survive even the last width of 150.
    EXPECT_FALSE(header().isSectionHidden(section(FileColumn::icon)));
    EXPECT_FALSE(header().isSectionHidden(section(FileColumn::name)));

    m_view->resize(1400, 300);
    QCoreApplication::processEvents();
    EXPECT_TRUE(hiddenColumns().isEmpty());
    EXPECT_TRUE(m_columns.isVisible(FileColumn::owner)) << "fitting leaves the configuration alone";
}

TEST_F(PaneListColumnsTest, NameColumnTakesTheFreeWidth)
{
    m_view->resize(1000, 300);
    QCoreApplication::processEvents();
    // The visible sections must add up to the viewport's width exactly, so neither an empty strip
    // nor an overhang passes.
    int total = 0;
    for (int s = 0; s < header().count(); ++s)
        total += header().isSectionHidden(s) ? 0 : header().sectionSize(s);
    EXPECT_EQ(total, m_view->tableView()->viewport()->width());
}

TEST_F(PaneListColumnsTest, HeaderClicksSortAndMoveTheArrow)
{
    clickHeader(FileColumn::size);
    EXPECT_EQ(m_pane->sortKey(), SortKey::size);
    EXPECT_EQ(m_pane->sortOrder(), SortOrder::ascending);
    EXPECT_EQ(header().sortIndicatorSection(), section(FileColumn::size));

    // A second click on the column already sorted by flips the order, where the first click on a
    // new column began with ascending.
    clickHeader(FileColumn::size);
    EXPECT_EQ(m_pane->sortOrder(), SortOrder::descending);
    EXPECT_EQ(header().sortIndicatorOrder(), Qt::DescendingOrder);

    clickHeader(FileColumn::icon);
    EXPECT_EQ(m_pane->sortKey(), SortKey::size) << "the icon column does not sort";
    EXPECT_EQ(header().sortIndicatorSection(), section(FileColumn::size));

    // Owner is not among the default columns, so this sort has no section to carry the arrow. The
    // header follows the pane with a delay, hence the wait.
    m_pane->setSort(SortKey::owner, SortOrder::ascending);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !header().isSortIndicatorShown(); }))
        << "no arrow for a column not shown";
}

TEST_F(PaneListColumnsTest, TheArrowPointsUpForAscendingAndDownForDescending)
{
    // The cast is unchecked and relies on the table using a ThemedTableHeaderView as its
    // horizontal header.
    auto& themed = static_cast<ThemedTableHeaderView&>(header());
    clickHeader(FileColumn::size);
    ASSERT_EQ(m_pane->sortOrder(), SortOrder::ascending);
    // Qt's own header reports SortDown for an ascending sort, so the themed header has to turn the
    // arrow round.
    EXPECT_EQ(themed.sortArrow(section(FileColumn::size)), QStyleOptionHeader::SortUp);
    EXPECT_EQ(themed.sortArrow(section(FileColumn::name)), QStyleOptionHeader::None);

    clickHeader(FileColumn::size);
    EXPECT_EQ(themed.sortArrow(section(FileColumn::size)), QStyleOptionHeader::SortDown);
}

}  // namespace

}  // namespace paneListColumnsTest
