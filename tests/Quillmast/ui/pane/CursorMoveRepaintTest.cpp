#include "Quillmast/ui/pane/FileTableModel.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/theme/BuiltInThemes.h"
#include "tests/Quillmast/ui/PaneViewFixture.h"

#include <QBackingStore>
#include <QTest>

namespace cursorMoveRepaintTest {

namespace {

struct ThemeCase
{
    const char* theme;
    bool activePane;
};

void PrintTo(const ThemeCase& c, std::ostream* out)
{
    *out << c.theme << (c.activePane ? " active" : " inactive");
}

// A cursor moved row by row repaints only the rows it leaves and enters:
// what it leaves behind must be what a full repaint of the list shows.
class CursorMoveRepaintTest : public test::PaneViewFixture, public ::testing::WithParamInterface<ThemeCase>
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 12; ++i)
            m_folder.file(QStringLiteral("file-%1.txt").arg(i));
        m_themes.setCurrentTheme(BuiltInThemes::make(QString::fromLatin1(GetParam().theme)));
        m_pane = listedPane(m_folder.path());
    }

    static QRect listArea(PaneViewController& view)
    {
        const QWidget* viewport = view.tableView()->viewport();
        return {viewport->mapTo(&view, QPoint(0, 0)), viewport->size()};
    }

    // The window's own pixels of the list, as the paints so far left them.
    static QImage shownRows(PaneViewController& view)
    {
        QCoreApplication::processEvents();
        return static_cast<QImage*>(view.backingStore()->paintDevice())
            ->copy(listArea(view))
            .convertToFormat(QImage::Format_RGB32);
    }

    // The same pixels from a drawing pass of the whole view.
    static QImage repaintedRows(PaneViewController& view)
    {
        return view.grab().toImage().copy(listArea(view)).convertToFormat(QImage::Format_RGB32);
    }

    test::TempDir m_folder;
    std::unique_ptr<PaneManager> m_pane;
};

TEST_P(CursorMoveRepaintTest, LeavesTheRowsItPassedAsAFullRepaintShowsThem)
{
    const std::unique_ptr<PaneViewController> view = shownView(*m_pane, QSize(600, 300));
    view->setActive(GetParam().activePane);
    m_pane->setCursorIndex(1);
    shownRows(*view);
    for (int row = 2; row <= 6; ++row) {
        m_pane->setCursorIndex(row);
        const QModelIndex cell = view->tableModel()->index(row, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return cell.data(FileTableModel::CursorRole).toBool(); }));
    }
    const QImage moved = shownRows(*view);

    EXPECT_EQ(moved, repaintedRows(*view));
}

INSTANTIATE_TEST_SUITE_P(Themes, CursorMoveRepaintTest,
                         ::testing::Values(ThemeCase{"cobalt-commander", true},
                                           ThemeCase{"cobalt-commander", false}, ThemeCase{"modern", true},
                                           ThemeCase{"modern", false}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace

}  // namespace cursorMoveRepaintTest
