/*
 * Checks how the main window lays the retro overlay over its two panes as the theme changes. A
 * test changes the theme manager, and the window's body answers by making, showing, hiding or
 * recolouring the overlay. The overlay is made once, on the first retro theme, and the same object
 * is then reused, so a pointer to it stays usable across theme changes. The last test checks that
 * the panes still receive what is aimed at them.
 */
#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/retro/PhosphorGlowView.h"
#include "Quillmast/ui/retro/RetroEffectsContainerView.h"
#include "Quillmast/ui/retro/ScanlineOverlayView.h"
#include "Quillmast/ui/retro/ScreenFlickerView.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QApplication>
#include <QTest>

namespace {

// A shown main window over a private home, themed by its own manager.
class RetroOverlayWindowTest : public test::PaneFixture
{
protected:
    RetroOverlayWindowTest()
    {
        MainWindowServices services = windowServices(m_themes, m_activities);
        // Answers without a dialog, so no test can block on a question, and the empty terminate
        // below keeps a quit from ending the test process.
        services.askToQuit
            = [](const QuitQuestion&) -> QCoro::Task<QuitAnswer> { co_return QuitAnswer::keepRunning; };
        services.terminate = [] {};
        m_window = std::make_unique<MainWindow>(services);
        m_window->show();
        // Blocks until both panes are listed, so that no test starts while a load is still under
        // way.
        QCoro::waitFor(body().controller().loadListings());
        QCoreApplication::processEvents();
    }

    DualPaneViewController& body() const { return m_window->dualPaneController(); }

    test::ScopedHome m_home;
    ThemeManager m_themes{m_defaults, m_center};
    ActivityManager m_activities{m_clock};
    // Declared last so that it is destroyed first, while the managers and the home it works with
    // still exist.
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(RetroOverlayWindowTest, TheFirstRetroThemeLaysTheScreenOverTheWholeViewAndModernHidesIt)
{
    EXPECT_EQ(body().retroEffectsContainer(), nullptr) << "nothing is made under Modern";

    ASSERT_TRUE(m_themes.setTheme(QStringLiteral("cobalt-commander")));
    RetroEffectsContainerView* overlay = body().retroEffectsContainer();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->geometry(), body().rect());
    const QObjectList children = body().children();
    for (const QObject* child : children) {
        // Layouts and other plain objects are children too but have no place in the stacking
        // order, so only widgets are compared.
        if (child->isWidgetType() && child != overlay)
            EXPECT_LT(children.indexOf(child), children.indexOf(overlay)) << "above every child";
    }
    EXPECT_EQ(overlay->settings(), m_themes.retroEffects());
    EXPECT_FALSE(overlay->scanlineView().isVisible()) << "the default record shows no effect";

    // Changes the effects without a theme change; the overlay must pick them up from the manager
    // at once.
    m_themes.setRetroEffects(RetroEffectSettings::fullRetro());
    EXPECT_TRUE(overlay->scanlineView().isVisible());
    EXPECT_NE(overlay->flickerView().displayLink(), nullptr);
    EXPECT_EQ(overlay->glowView().hazeColor(), m_themes.currentTheme()->foregroundColor());

    const QSize before = body().size();
    m_window->resize(m_window->width() + 40, m_window->height() + 30);
    // The body gets its new size from a layout pass that may come later, so the test waits for the
    // change before it compares the edges.
    ASSERT_TRUE(QTest::qWaitFor([this, before] { return body().size() != before; }));
    EXPECT_EQ(overlay->geometry(), body().rect()) << "pinned to the view's edges";

    ASSERT_TRUE(m_themes.setTheme(QStringLiteral("modern")));
    EXPECT_EQ(body().retroEffectsContainer(), overlay) << "kept for the next retro theme";
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(overlay->flickerView().displayLink(), nullptr);

    // Another retro theme, so the haze must take the new foreground colour although the overlay
    // itself is reused.
    ASSERT_TRUE(m_themes.setTheme(QStringLiteral("nightjar-commander")));
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->glowView().hazeColor(), m_themes.currentTheme()->foregroundColor());
}

TEST_F(RetroOverlayWindowTest, ThePanesBeneathStillTakeTheClicks)
{
    // Set before a retro theme is chosen, so the overlay has to take the effects over when it is
    // made.
    m_themes.setRetroEffects(RetroEffectSettings::fullRetro());
    ASSERT_TRUE(m_themes.setTheme(QStringLiteral("cobalt-commander")));
    RetroEffectsContainerView* overlay = body().retroEffectsContainer();
    ASSERT_NE(overlay, nullptr);
    for (const PaneViewController* pane : {&body().leftPaneController(), &body().rightPaneController()}) {
        // childAt() expects the body's own coordinates, so the pane's centre is mapped to them
        // first.
        const QPoint centre = pane->mapTo(&body(), pane->rect().center());
        QWidget* hit = body().childAt(centre);
        ASSERT_NE(hit, nullptr);
        // isAncestorOf() is false for the widget itself, so the overlay and its layers need
        // separate checks.
        EXPECT_FALSE(hit == overlay || overlay->isAncestorOf(hit));
        EXPECT_TRUE(pane->isAncestorOf(hit));
    }
}

}  // namespace
