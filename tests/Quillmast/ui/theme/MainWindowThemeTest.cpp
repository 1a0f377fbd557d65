/*
 * Checks that a theme switch reaches the visible parts of a real main window. The fixture shows
 * the window, waits for its listings and then lets a test call setTheme() on the manager the
 * window shares. Colours are judged from pixels of a grabbed image, so a widget that knows the new
 * theme but paints the old one fails. Other tests follow the view mode of both panes and the
 * toolbar icons into a retro theme and back.
 */
#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "Quillmast/ui/window/StatusBarView.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QAction>
#include <QApplication>
#include <QSplitter>

namespace {

// A shown main window over a private home, themed by its own manager.
class MainWindowThemeTest : public test::PaneFixture
{
protected:
    MainWindowThemeTest()
    {
        // The window gets the fixture's own theme manager, so setTheme() on m_themes is what it
        // reacts to.
        MainWindowServices services = windowServices(m_themes, m_activities);
        // Quitting is answered at once with keepRunning and terminate does nothing, so no question
        // can block the test and the window cannot end the process.
        services.askToQuit
            = [](const QuitQuestion&) -> QCoro::Task<QuitAnswer> { co_return QuitAnswer::keepRunning; };
        services.terminate = [] {};
        m_window = std::make_unique<MainWindow>(services);
        m_window->show();
        // Loads the listings before the first test step, so that later grabs do not catch
        // half-filled panes.
        QCoro::waitFor(body().controller().loadListings());
        QCoreApplication::processEvents();
    }

    DualPaneViewController& body() const { return m_window->dualPaneController(); }

    // The colour the window shows at a point of one of its widgets.
    QColor pixelAt(const QWidget* widget, QPoint point) const
    {
        // Lets repaints and layouts queued by a theme switch run before the window is grabbed.
        QCoreApplication::processEvents();
        const QImage image = m_window->grab().toImage();
        // Maps the widget's point to window coordinates and uses it as an image pixel, which holds
        // at a device pixel ratio of 1.
        return image.pixelColor(widget->mapTo(m_window.get(), point));
    }

    QColor paneBackground(const PaneViewController& pane) const
    {
        const QWidget* viewport = pane.tableView()->viewport();
        // Four pixels above the bottom edge lies below the last row as long as the listing is
        // short, so the sample is bare background.
        return pixelAt(viewport, QPoint(viewport->width() / 2, viewport->height() - 4));
    }

    QColor statusBarBackground() const
    {
        const StatusBarView& bar = body().statusBar();
        // Sampled close to the left edge, where no text of the bar may be drawn for the colour to
        // be right.
        return pixelAt(&bar, QPoint(3, bar.height() / 2));
    }

    QColor paneDivider() const
    {
        // QSplitter handle 0 is hidden by design; handle 1 is the one between the two panes.
        const QWidget* handle = body().panesSplitView()->handle(1);
        // The handle reaches over the panes' edges to be easier to grab; its
        // line is in the middle.
        return pixelAt(handle, QPoint(handle->width() / 2, handle->height() / 2));
    }

    test::ScopedHome m_home;
    // m_window is declared after the managers it uses, so it is destroyed before them. m_home
    // comes first, so the private home is in place when the theme manager is built.
    ThemeManager m_themes{m_defaults, m_center};
    ActivityManager m_activities{m_clock};
    std::unique_ptr<MainWindow> m_window;
};

// Opaque colours as the screen shows them, 8 bits a channel.
QRgb shown(const QColor& color)
{
    // rgb() sets alpha to 255 on both sides of a comparison, which leaves only the colour channels
    // to differ.
    return color.toRgb().rgb();
}

TEST_F(MainWindowThemeTest, ASwitchRecoloursPanesDividerAndStatusBar)
{
    // The second pass is the real switch: it starts from the first theme, so colours left over
    // from it would be seen.
    for (const char* id : {"paper", "bridge"}) {
        ASSERT_TRUE(m_themes.setTheme(QString::fromUtf8(id)));
        const std::shared_ptr<const Theme> theme = m_themes.currentTheme();
        SCOPED_TRACE(id);
        EXPECT_EQ(paneBackground(body().leftPaneController()).rgb(), shown(theme->backgroundColor()));
        EXPECT_EQ(paneBackground(body().rightPaneController()).rgb(), shown(theme->backgroundColor()));
        EXPECT_EQ(statusBarBackground().rgb(), shown(theme->statusBarBackground()));
        EXPECT_EQ(paneDivider().rgb(), shown(theme->borderColor()));
    }
    EXPECT_NE(shown(QColor(0x11, 0x17, 0x2B)), shown(QColor::fromRgbF(0.973f, 0.961f, 0.933f)));
}

TEST_F(MainWindowThemeTest, ARetroThemeSwitchesBothPanesToColumnsAndAPlainOneBackToTheList)
{
    // Puts the right pane in a mode of its own first, to show that a retro theme overrides it.
    body().rightPaneManager().setViewMode(ViewMode::icon);
    ASSERT_TRUE(m_themes.setTheme(QStringLiteral("nightjar-commander")));
    EXPECT_EQ(body().leftPaneManager().viewMode(), ViewMode::column);
    EXPECT_EQ(body().rightPaneManager().viewMode(), ViewMode::column);
    EXPECT_EQ(statusBarBackground().rgb(), shown(QColor::fromRgbF(0, 0.5f, 0.5f)));
    EXPECT_EQ(body().functionKeyBarSlot()->height(), 22) << "an 11-pixel key font";

    ASSERT_TRUE(m_themes.setTheme(QStringLiteral("paper")));
    // Leaving the retro theme gives the list to both panes; the icon view the right pane had
    // before does not come back.
    EXPECT_EQ(body().leftPaneManager().viewMode(), ViewMode::list);
    EXPECT_EQ(body().rightPaneManager().viewMode(), ViewMode::list);

    // Under a plain theme the panes keep what they show.
    body().rightPaneManager().setViewMode(ViewMode::icon);
    // Neither paper nor bridge is a retro theme, so this switch leaves both view modes as they
    // were.
    ASSERT_TRUE(m_themes.setTheme(QStringLiteral("bridge")));
    EXPECT_EQ(body().leftPaneManager().viewMode(), ViewMode::list);
    EXPECT_EQ(body().rightPaneManager().viewMode(), ViewMode::icon);
}

// The window is built before any list icon chose the icon theme; its
// toolbar must not show the style's arrows until a retro theme rebuilds it.
TEST_F(MainWindowThemeTest, ToolbarIconsComeFromTheIconThemeFromTheStartAndAfterARetroRoundTrip)
{
    // Looks the action up on each call, because a theme switch can replace the toolbar and a kept
    // pointer could dangle. A missing action gives a null icon.
    const auto backIcon = [this] {
        QAction* back = m_window->toolbarAction(QStringLiteral("Back"));
        return back ? back->icon() : QIcon();
    };
    const QIcon atStart = backIcon();
    // Without this, two null icons with empty names could pass the comparisons below.
    ASSERT_FALSE(atStart.isNull());
    EXPECT_EQ(atStart.name(), QIcon::fromTheme(QStringLiteral("go-previous")).name());

    ASSERT_TRUE(m_themes.setTheme(QStringLiteral("nightjar-commander")));
    EXPECT_TRUE(backIcon().isNull()) << "retro themes have no toolbar";
    ASSERT_TRUE(m_themes.setTheme(QStringLiteral("paper")));
    EXPECT_EQ(backIcon().name(), atStart.name());
    // Compares the drawn pixels as well, since equal names alone would not show that the same
    // picture is used.
    EXPECT_EQ(backIcon().pixmap(24, 24).toImage(), atStart.pixmap(24, 24).toImage());
}

}  // namespace
