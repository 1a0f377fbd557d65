/*
 * Builds panes and shown pane views for widget tests and reads back what their tables display. A
 * test lists a folder with listedPane and passes the pane to shownView, which gives the view
 * pointers to the fixture's members and waits until the window is exposed and the rows are in.
 * cellText and rowNamed then look into the view's table model, while near and blend help to
 * compare colours.
 */
#include "tests/Quillmast/ui/PaneViewFixture.h"

#include "Quillmast/ui/pane/FileTableModel.h"
#include "TessalCore/local/LocalProvider.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTest>

#include <cmath>

namespace test {

PaneViewServices PaneViewFixture::viewServices()
{
    PaneViewServices services;
    services.app.defaults = &m_defaults;
    services.app.notifications = &m_center;
    services.columns = &m_columns;
    services.app.folderSizes = &m_folderSizes;
    services.themes = &m_themes;
    services.app.clock = &m_clock;
    services.thumbnails = &m_thumbnails;
    services.context = &m_context;
    return services;
}

std::unique_ptr<PaneManager> PaneViewFixture::listedPane(const QString& folder, PaneSide side)
{
    auto pane = makePane(std::make_shared<LocalProvider>(QStringLiteral("/")), folder, side);
    QCoro::waitFor(pane->refresh());
    return pane;
}

std::unique_ptr<PaneViewController> PaneViewFixture::shownView(PaneManager& pane, QSize size)
{
    auto view = std::make_unique<PaneViewController>(pane, viewServices());
    view->resize(size);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    EXPECT_TRUE(waitForRows(*view));
    return view;
}

bool PaneViewFixture::waitForRows(PaneViewController& view)
{
    // Only the row counts are compared, so a reload that keeps the number of rows passes at once.
    return QTest::qWaitFor(
        [&view] { return view.tableModel()->rowCount() == view.paneManager().filteredItems().size(); });
}

QString PaneViewFixture::cellText(PaneViewController& view, int row, FileColumn column)
{
    const FileTableModel& model = *view.tableModel();
    const int section = model.section(column);
    return section < 0 ? QString() : model.index(row, section).data().toString();
}

int PaneViewFixture::rowNamed(PaneViewController& view, const QString& name)
{
    const QList<FileItem>& rows = view.tableModel()->items();
    for (int row = 0; row < rows.size(); ++row) {
        if (rows.at(row).name() == name)
            return row;
    }
    return -1;
}

qint64 PaneViewFixture::sizeFromName(const QString& path)
{
    // The part after the last dash is the size: "big-2048" gives 2048, and a last part that is no
    // number gives 0.
    return QFileInfo(path).fileName().section(QLatin1Char('-'), -1).toLongLong();
}

bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

QColor blend(const QColor& a, const QColor& b, double opacity)
{
    // Worked example: 200 over 100 at opacity 0.25 is 200 * 0.25 + 100 * 0.75 = 125.
    const auto mix = [opacity](int x, int y) { return int(std::lround(x * opacity + y * (1 - opacity))); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

}  // namespace test
