/*
 * Switches between a theme that shows the cursor info line and one that does not, and checks that
 * the bar follows the theme and its text follows the pane's cursor. The changes are awaited
 * through the event loop and not expected at once.
 */
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/theme/BuiltInThemes.h"
#include "Quillmast/ui/theme/Theme.h"
#include "tests/Quillmast/ui/PaneViewFixture.h"

#include <QTest>

namespace {

// Copies the modern theme's record and changes its id and the info line flag, so that the two
// themes differ in nothing else.
std::shared_ptr<const Theme> themeWithInfoLine(bool shows)
{
    ThemeRecord record = BuiltInThemes::make(BuiltInThemes::modernId)->record();
    record.id = shows ? QStringLiteral("with-info-line") : QStringLiteral("without-info-line");
    record.showsCursorInfoLine = shows;
    return std::make_shared<const Theme>(record);
}

class CursorInfoBarTest : public test::PaneViewFixture
{
protected:
    void SetUp() override
    {
        m_folder.mkdir("sub");
        // Five bytes, which is the 5 expected after the name in the info text.
        m_folder.file("a.txt", "12345");
        m_pane = listedPane(m_folder.path());
        m_view = shownView(*m_pane);
    }

    test::TempDir m_folder;
    std::unique_ptr<PaneManager> m_pane;
    // Declared after the pane it shows, so it is destroyed first.
    std::unique_ptr<PaneViewController> m_view;
};

TEST_F(CursorInfoBarTest, FollowsTheCursorWhileTheThemeShowsIt)
{
    EXPECT_TRUE(m_view->cursorInfoBar()->isHidden());
    m_themes.setCurrentTheme(themeWithInfoLine(true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_view->cursorInfoBar()->isVisible(); }));

    // Just the start of the text is compared, up to the spaces after the size, so whatever follows
    // may vary.
    m_pane->setCursorIndex(rowNamed(*m_view, QStringLiteral("a.txt")));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m_view->cursorInfoText().startsWith(QStringLiteral("a.txt  5  ")); }));
    m_pane->setCursorIndex(rowNamed(*m_view, QStringLiteral("sub")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return m_view->cursorInfoText().startsWith(QStringLiteral("sub  \u25BASUB-DIR\u25C4  ")); }));

    m_themes.setCurrentTheme(themeWithInfoLine(false));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_view->cursorInfoBar()->isHidden(); }));
}

}  // namespace
