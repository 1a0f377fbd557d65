/*
 * Renders a pane to an image and compares single pixels with the colours that settings and theme
 * call for. The tests cover the active pane's border, the dimming of inactive panes and the frame
 * of retro themes. Settings are written first and setActive is called afterwards, even when the
 * pane's state stays the same, so that the new values take effect. Expected colours are mixed with
 * the theme's background where fading or dimming applies.
 */
#include "Quillmast/model/paneview/ListViewSettings.h"
#include "Quillmast/ui/pane/FileTableModel.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/theme/BuiltInThemes.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "Quillmast/ui/theme/Theme.h"
#include "tests/Quillmast/ui/PaneViewFixture.h"

#include <QHeaderView>
#include <QTest>

namespace paneViewAppearanceTest {

namespace {

using test::blend;
using test::near;

// A framed retro theme with colours a test can tell apart.
std::shared_ptr<const Theme> framedTheme()
{
    // Starts from the modern theme's record, so what is not set below keeps that theme's values.
    ThemeRecord record = BuiltInThemes::make(BuiltInThemes::modernId)->record();
    record.id = QStringLiteral("framed");
    record.background = QColor(0, 0, 170);
    record.border = QColor(0, 255, 0);
    record.selection = QColor(0, 170, 170);
    record.supportsRetroEffects = true;
    record.paneFrameLineCount = 2;
    return std::make_shared<const Theme>(record);
}

class PaneViewAppearanceTest : public test::PaneViewFixture
{
protected:
    void SetUp() override
    {
        // Six files, so that row 3, which the tests select, exists and has neighbours on both
        // sides.
        for (int i = 0; i < 6; ++i)
            m_folder.file(QStringLiteral("file%1.txt").arg(i));
        m_pane = listedPane(m_folder.path());
        m_view = shownView(*m_pane, QSize(420, 300));
    }

    // Grabs anew on each call, so a colour read after a change shows that change.
    QImage image() const { return m_view->grab().toImage(); }
    // Reads at half height, clear of the corners, where the top and bottom borders would
    // interfere.
    QColor atEdge(int x) const { return image().pixelColor(x, m_view->height() / 2); }

    // A spot inside row's highlight, clear of its text.
    QColor inRow(int row) const
    {
        const FileTableView& table = *m_view->tableView();
        // The spot is 10 pixels from the viewport's right edge and 3 below the row's top, mapped
        // from the viewport to the whole view because the image covers the view.
        const QPoint spot = table.viewport()->mapTo(
            m_view.get(), QPoint(table.viewport()->width() - 10, table.rowViewportPosition(row) + 3));
        return image().pixelColor(spot);
    }

    QColor background() const { return m_themes.currentTheme()->backgroundColor(); }

    test::TempDir m_folder;
    std::unique_ptr<PaneManager> m_pane;
    std::unique_ptr<PaneViewController> m_view;
};

// An invalid QVariant for width or color stands for a setting without a value. An invalid
// expectedColor stands for the system's accent colour, which is looked up when the test runs.
struct BorderCase
{
    const char* name;
    QVariant width;
    QVariant color;
    bool focusElsewhere;
    // Pixels from the edge that carry the border; 0 for none.
    int expectedWidth;
    QColor expectedColor;
};

class PaneViewBorder : public PaneViewAppearanceTest, public ::testing::WithParamInterface<BorderCase>
{
};

TEST_P(PaneViewBorder, ActivePaneCarriesTheConfiguredBorder)
{
    const BorderCase& c = GetParam();
    m_defaults.set(ListViewSettings::activePaneBorderWidthKey, c.width);
    m_defaults.set(ListViewSettings::activePaneBorderColorKey, c.color);
    m_view->setFocusElsewhere(c.focusElsewhere);
    m_view->setActive(true);

    const QColor accent = systemColor(SystemColor::controlAccent);
    QColor expected = c.expectedColor.isValid() ? c.expectedColor : accent;
    // While the focus is elsewhere, the border stays but is mixed with the background at 0.35.
    if (c.focusElsewhere)
        expected = blend(expected, background(), 0.35);
    if (c.expectedWidth == 0) {
        EXPECT_TRUE(near(atEdge(0), background())) << atEdge(0).name().toStdString();
        return;
    }
    EXPECT_TRUE(near(atEdge(0), expected, 4)) << atEdge(0).name().toStdString();
    // The last border pixel is at width - 1. For a width of 5, pixels 0 and 4 must carry the
    // colour and pixel 6 must not.
    EXPECT_TRUE(near(atEdge(c.expectedWidth - 1), expected, 4))
        << atEdge(c.expectedWidth - 1).name().toStdString();
    EXPECT_FALSE(near(atEdge(c.expectedWidth + 1), expected, 4)) << "the border is no wider";

    m_view->setActive(false);
    EXPECT_TRUE(near(atEdge(0), background())) << "the inactive pane has no border";
}

// A width that is not a number falls back to 2, while a negative one means no border. Colours are
// accepted with or without the leading #, and an empty one gives the accent.
INSTANTIATE_TEST_SUITE_P(
    Settings, PaneViewBorder,
    ::testing::Values(
        BorderCase{"defaults", QVariant(), QVariant(), false, 2, QColor()},
        BorderCase{"customColor", QVariant(), QVariant(QStringLiteral("#FF0000")), false, 2, Qt::red},
        BorderCase{"emptyColorUsesAccent", QVariant(), QVariant(QString()), false, 2, QColor()},
        BorderCase{"wide", QVariant(5), QVariant(QStringLiteral("00FF00")), false, 5, Qt::green},
        BorderCase{"negativeWidth", QVariant(-3), QVariant(), false, 0, QColor()},
        BorderCase{"textWidth", QVariant(QStringLiteral("x")), QVariant(), false, 2, QColor()},
        BorderCase{"focusElsewhereFades", QVariant(), QVariant(QStringLiteral("FF0000")), true, 2, Qt::red}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaneViewAppearanceTest, InactivePaneIsDimmedUnlessEmphasisIsOff)
{
    m_pane->setSelectedIndices({3});
    m_view->setActive(false);
    // The selection reaches the table's model through the event loop, and a pixel read too early
    // would show an unselected row.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_view->tableModel()->rendered().isSelected(3); }));

    m_defaults.set(ListViewSettings::emphasizeActivePaneKey, false);
    m_view->setActive(false);
    // Taken with emphasis off, this is the reference from which the dimmed colour below is
    // computed.
    const QColor undimmed = inRow(3);
    EXPECT_TRUE(near(undimmed, systemColor(SystemColor::unemphasizedSelectedContentBackground)))
        << undimmed.name().toStdString();

    // With the key gone the default applies, which is to emphasize the active pane and so to dim
    // this one.
    m_defaults.remove(ListViewSettings::emphasizeActivePaneKey);
    m_view->setActive(false);
    EXPECT_TRUE(near(inRow(3), blend(undimmed, background(), 0.72)))
        << inRow(3).name().toStdString() << " " << background().name().toStdString();

    m_view->setActive(true);
    EXPECT_TRUE(near(inRow(3), systemColor(SystemColor::selectedContentBackground)))
        << "the active pane's selection is the strong accent, undimmed";
}

TEST_F(PaneViewAppearanceTest, FramedThemesDrawTheirFrameAndNeverDim)
{
    m_pane->setSelectedIndices({3});
    m_themes.setCurrentTheme(framedTheme());
    m_view->setActive(true);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_view->tableModel()->rendered().isSelected(3); }));
    const QColor frame(0, 255, 0);
    const QColor blue(0, 0, 170);

    EXPECT_TRUE(near(atEdge(0), frame, 8)) << atEdge(0).name().toStdString();
    // The double frame has lines at pixels 0 and 4, and from pixel 6 on the list's own background
    // shows.
    EXPECT_TRUE(near(atEdge(4), frame, 8)) << "the second line of a double frame";
    EXPECT_TRUE(near(atEdge(6), blue)) << "the list keeps clear of the frame";

    m_view->setActive(false);
    // In a framed theme the frame fades at 0.45 and the selected row at 0.5. The 0.72 dimming of
    // other themes is not laid on top, as it would shift both colours.
    EXPECT_TRUE(near(atEdge(0), blend(frame, blue, 0.45), 8)) << atEdge(0).name().toStdString();
    EXPECT_TRUE(near(inRow(3), blend(QColor(0, 170, 170), blue, 0.5))) << "the row alone marks inactivity";
}

}  // namespace

}  // namespace paneViewAppearanceTest
