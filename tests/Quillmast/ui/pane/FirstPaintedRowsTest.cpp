#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/ui/pane/FileTableModel.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "tests/Quillmast/ui/PaneViewFixture.h"

#include <QCoro/QCoroTask>
#include <QRandomGenerator>
#include <QTest>

namespace firstPaintedRowsTest {

namespace {

// Notes the rows on screen each time the list paints them.
class PaintedRows : public QObject
{
public:
    explicit PaintedRows(PaneViewController& view)
        : m_view(view)
    {
        view.tableView()->viewport()->installEventFilter(this);
    }

    struct Frame
    {
        QStringList shown;
        // The rows the list held.
        int rows;
    };
    QList<Frame> frames;

    static QStringList shown(const PaneViewController& view)
    {
        const PaneViewController::RowRange range = view.visibleRowRange();
        const QList<FileItem>& items = view.tableModel()->items();
        QStringList names;
        for (int row = range.first; row <= range.last && row < items.size(); ++row)
            names.append(items.at(row).name());
        return names;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            frames.append({shown(m_view), m_view.tableModel()->rowCount()});
        return QObject::eventFilter(watched, event);
    }

private:
    PaneViewController& m_view;
};

// A large folder sorted by name shows its first portions while it is still
// read; the rows on screen in each of them are the rows on screen once the
// listing is complete, and the view never paints a screen in between.
class FirstPaintedRowsTest : public test::PaneViewFixture
{
protected:
    void SetUp() override
    {
        // Created in no order the sort would give, so that only reading the
        // first rows first puts them into the first portion.
        for (int i = 0; i < kFiles; ++i)
            m_large.file(
                QStringLiteral("file-%1-%2.txt").arg(QRandomGenerator::global()->bounded(1000000)).arg(i));
        m_small.file(QStringLiteral("start.txt"));
        m_pane = listedPane(m_small.path());
        m_view = shownView(*m_pane, QSize(700, 400));
    }

    static constexpr int kFiles = 12000;

    test::TempDir m_large;
    test::TempDir m_small;
    std::unique_ptr<PaneManager> m_pane;
    std::unique_ptr<PaneViewController> m_view;
};

TEST_F(FirstPaintedRowsTest, EveryPaintedPortionShowsTheFinalFirstRows)
{
    PaintedRows painted(*m_view);
    bool done = false;
    m_pane->navigate(m_large.path()).then([&done] { done = true; });
    // Each look moves the pane's clock past the delay of the next portion.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            m_clock.advance(std::chrono::milliseconds(600));
            return done;
        },
        60000));
    ASSERT_TRUE(waitForRows(*m_view));
    m_view->tableView()->viewport()->repaint();
    const QStringList final = PaintedRows::shown(*m_view);
    const int finalRows = m_view->tableModel()->rowCount();
    ASSERT_GT(final.size(), 3);

    int portionFrames = 0;
    for (const PaintedRows::Frame& frame : std::as_const(painted.frames)) {
        // The previous folder, or the parent row alone while nothing is read yet.
        if (frame.shown.contains(QStringLiteral("start.txt")) || frame.shown.size() <= 1)
            continue;
        EXPECT_EQ(frame.shown, final) << "a frame of " << frame.rows << " rows";
        if (frame.rows < finalRows)
            ++portionFrames;
    }
    EXPECT_GT(portionFrames, 0) << "a portion was painted before the listing was complete";
}

}  // namespace

}  // namespace firstPaintedRowsTest
