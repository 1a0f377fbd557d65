/*
 * Checks the path line that a pane header shows under a text mode theme. The first part tests the
 * pure calculation that cuts a long path down to its end. The second shows a real header, applies
 * themes to it and looks at which widgets are visible, where the line sits and what colours it
 * takes. The fixture hands the theme and the content to the header itself, and a counting delegate
 * records clicks on the path.
 */
#include "Quillmast/ui/pane/RetroPathLine.h"

#include "Quillmast/ui/pane/PaneHeaderView.h"
#include "Quillmast/ui/pane/PaneHeaderViewDelegate.h"
#include "Quillmast/ui/theme/BuiltInThemes.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/support/TempDir.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

struct FitCase
{
    const char* name;
    QString path;
    double headerWidth;
    // Counts as at least 1: with a room of 10 and a width of 0.5, a budget of 20 would keep all 11
    // characters of "/abcdefghij", but 10 are expected.
    double letterWidth;
    QString shown;
};

void PrintTo(const FitCase& c, std::ostream* os)
{
    *os << c.name;
}

class RetroPathFitTest : public ::testing::TestWithParam<FitCase>
{
};

// For a width of 200 the room is 144 and the budget 14, so the long project path keeps
// "ects/quillmast". Without any room, as with 50 - 56, the path stays whole. A cut doesn't split a
// surrogate pair: with a budget of 8, the last 8 units of the path with the emoji would start in
// its second half, so only the 7 letters after it are left.
TEST_P(RetroPathFitTest, KeepsTheEndOfThePath)
{
    const FitCase& c = GetParam();
    EXPECT_EQ(RetroPathLine::fittedText(c.path, c.headerWidth, c.letterWidth), c.shown);
}

// Room is the header's width less 56; the budget is room over the width of "W".
INSTANTIATE_TEST_SUITE_P(
    Truncation, RetroPathFitTest,
    ::testing::Values(FitCase{"Fits", "/home/ann", 200, 10, "/home/ann"},
                      FitCase{"ExactlyTheBudget", "/abcdefghijklm", 196, 10, "/abcdefghijklm"},
                      FitCase{"TailOfALongPath", "/home/ann/projects/quillmast", 200, 10, "ects/quillmast"},
                      // Fewer than 8 fit: the last 8 are set and the label clips them.
                      FitCase{"NeverFewerThanEight", "/a/very/long/path/name", 100, 10, "ath/name"},
                      FitCase{"NoRoom", "/x/y/z/and/more", 50, 10, "/x/y/z/and/more"},
                      FitCase{"Empty", "", 300, 10, ""},
                      FitCase{"TinyLetters", "/abcdefghij", 66, 0.5, "abcdefghij"},
                      FitCase{"Astral", QStringLiteral("/dir/\U0001F600abcdefg"), 140, 10, "abcdefg"}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

class CountingDelegate : public PaneHeaderViewDelegate
{
public:
    void headerViewDidSelectTab(PaneHeaderView&, int) override { }
    void headerViewDidRequestNewTab(PaneHeaderView&) override { }
    void headerViewDidCloseTab(PaneHeaderView&, int) override { }
    void headerViewDidMoveTab(PaneHeaderView&, int, int) override { }
    void headerViewDidRequestNavigateUp(PaneHeaderView&) override { }
    void headerViewDidClickPath(PaneHeaderView&) override { ++pathClicks; }
    void headerViewDidSelectBreadcrumb(PaneHeaderView&, const QString&) override { }
    int pathClicks = 0;
};

class RetroHeaderTest : public ::testing::Test
{
protected:
    RetroHeaderTest()
    {
        m_header.setDelegate(&m_delegate);
        m_header.resize(600, 30);
        // isVisible() of a child is true only while its window is shown too, so the header is
        // shown before a test asks about its parts.
        m_header.show();
    }

    void apply(const QString& id)
    {
        m_themes.setTheme(id);
        m_header.applyTheme(*m_themes.currentTheme());
        // The branch and the provider badge get text, so a hidden label in the tests comes from
        // the theme and not from having nothing to show.
        m_header.update("/home/ann/docs", {Tab(QStringLiteral("/home/ann/docs"))}, 0, QStringLiteral("main"),
                        QStringLiteral("host"), QStringLiteral("SFTP"));
    }

    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    NotificationCenter m_center;
    ThemeManager m_themes{m_defaults, m_center};
    CountingDelegate m_delegate;
    PaneHeaderView m_header{m_themes, m_defaults};
};

TEST_F(RetroHeaderTest, ATextModeThemeShowsOnlyThePathLine)
{
    apply(QStringLiteral("cobalt-commander"));
    RetroPathLine* line = m_header.retroPathLine();
    EXPECT_TRUE(m_header.isRetroMode());
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->shownText(), "/home/ann/docs");
    for (QWidget* normal : {static_cast<QWidget*>(m_header.upButton()), m_header.breadcrumbArea(),
                            static_cast<QWidget*>(m_header.branchLabel()),
                            static_cast<QWidget*>(m_header.providerBadgeLabel())})
        EXPECT_FALSE(normal->isVisible());
    // Centred in the header, as wide as its text.
    EXPECT_GE(line->width(), line->label()->fontMetrics().horizontalAdvance(line->shownText()));
    EXPECT_NEAR(line->geometry().center().x(), m_header.width() / 2, 1);

    apply(QStringLiteral("nightjar-commander"));
    // The same line widget is kept across themes; under this one it sits at x = 12 instead of in
    // the centre.
    EXPECT_EQ(m_header.retroPathLine(), line);
    EXPECT_EQ(line->x(), 12);

    apply(BuiltInThemes::modernId);
    EXPECT_FALSE(line->isVisible());
    EXPECT_TRUE(m_header.upButton()->isVisible());
    EXPECT_TRUE(m_header.providerBadgeLabel()->isVisible());
}

TEST_F(RetroHeaderTest, TheActivePaneHighlightsTheBoxAndAClickOnItsPaddingAsksForAPath)
{
    apply(QStringLiteral("cobalt-commander"));
    const Theme& theme = *m_themes.currentTheme();
    RetroPathLine* line = m_header.retroPathLine();
    EXPECT_EQ(line->boxColor(), QColor(Qt::transparent));
    EXPECT_EQ(line->textColor(), theme.borderColor());
    m_header.setActive(true);
    EXPECT_EQ(line->boxColor(), theme.headerBackgroundColor());
    EXPECT_EQ(line->textColor(), theme.headerColor());

    // The point is in the corner of the box, and the event goes straight to the line rather than
    // to its label, so the line must handle the click itself.
    QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(2, 1));
    EXPECT_EQ(m_delegate.pathClicks, 1);
}

}  // namespace
