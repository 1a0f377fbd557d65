/*
 * Checks that text stays readable under every built-in theme and that a theme without a light or
 * dark look of its own follows the desktop. Readability means a contrast ratio of at least 4.5,
 * tested once on the palette colours and once on pixels grabbed from a shown window. A theme is
 * set on the manager, the palette object follows it, and the result is read back from
 * QApplication. That palette is shared by the whole process, so the windowed fixture returns to a
 * fixed theme when it ends.
 */
#include "Quillmast/ui/theme/ApplicationPalette.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/git/GitStatus.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/ui/menu/MainMenu.h"
#include "Quillmast/ui/pane/FileRowDelegate.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/paneview/RetroColumnView.h"
#include "Quillmast/ui/theme/BuiltInThemes.h"
#include "Quillmast/ui/theme/ColorCodes.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QApplication>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The highest contrast any pixel of the area reaches against the area's
// most common colour, its background: what the text in it achieves.
double textContrast(const QImage& image, const QRect& area)
{
    // Smoothed glyph edges blend into the background and score low, so the best pixel stands for
    // the solid part of a stroke. The area must lie inside the image, and text must cover less of
    // it than the background does.
    QHash<QRgb, int> counts;
    // QRect's bottom and right are the last row and column inside the rectangle, hence the
    // inclusive comparisons.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    }
    QRgb background = 0;
    // Below any real count, so the first colour is always accepted.
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    // 1 is the lowest possible ratio, and it is what an area of a single colour returns.
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, ColorCodes::contrastRatio(QColor(it.key()), QColor(background)));
    return best;
}

// Returns ids rather than themes because the test parameter is a string, which setTheme takes and
// the test name is made from.
std::vector<QString> builtInThemeIds()
{
    std::vector<QString> ids;
    for (const std::shared_ptr<const Theme>& theme : BuiltInThemes::all())
        ids.push_back(theme->id());
    return ids;
}

// A shown main window with its menu bar, over a private home holding
// "notes.txt", with its own theme manager and application palette.
class ThemedWindowTest : public test::PaneFixture, public ::testing::WithParamInterface<QString>
{
protected:
    ThemedWindowTest()
    {
        // Written before the window exists, so that the first listing already includes it.
        QFile notes(QDir(m_home.path()).filePath("notes.txt"));
        notes.open(QIODevice::WriteOnly);
        MainWindowServices services = windowServices(m_themes, m_activities);
        services.shortcuts = &m_shortcuts;
        m_window = std::make_unique<MainWindow>(services);
        m_menu.install(*m_window);
        m_window->resize(1100, 600);
        showListed(*m_window);
    }
    // Runs while the members are still alive, so the palette object can still follow the change
    // and the last tested theme does not stay behind in the application.
    ~ThemedWindowTest() override { m_themes.setTheme(BuiltInThemes::modernId); }

    // Called while m_menu is being initialised. The members it points to therefore have to be
    // declared above m_menu.
    MainMenuServices menuServices()
    {
        MainMenuServices services;
        services.app.defaults = &m_defaults;
        services.app.notifications = &m_center;
        services.shortcuts = &m_shortcuts;
        services.themes = &m_themes;
        services.context = &m_menuContext;
        return services;
    }

    test::ScopedHome m_home;
    ThemeManager m_themes{m_defaults, m_center};
    ApplicationPalette m_palette{m_themes};
    ActivityManager m_activities{m_clock};
    KeyboardShortcutSettings m_shortcuts{m_defaults, m_center};
    test::ScriptedPrompter m_prompter;
    WindowContext m_menuContext{.prompter = &m_prompter};
    MainMenu m_menu{menuServices()};
    // Declared last and so destroyed first, while the managers, the shortcuts and the menu it uses
    // still exist.
    std::unique_ptr<MainWindow> m_window;
};

// Compares colour values without painting anything. Each text role is paired with the role it is
// drawn on.
TEST_P(ThemedWindowTest, TheApplicationPaletteKeepsItsTextReadable)
{
    ASSERT_TRUE(m_themes.setTheme(GetParam()));
    const QPalette palette = QApplication::palette();
    const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[]
        = {{QPalette::WindowText, QPalette::Window},
           {QPalette::Text, QPalette::Base},
           {QPalette::ButtonText, QPalette::Button},
           {QPalette::HighlightedText, QPalette::Highlight},
           {QPalette::ToolTipText, QPalette::ToolTipBase}};
    for (const auto& [text, background] : pairs)
        EXPECT_GE(ColorCodes::contrastRatio(palette.color(text), palette.color(background)), 4.5)
            << text << " on " << background;
    // A widget can carry a palette of its own, so the menu bar's colours are checked apart from
    // the application's.
    const QPalette bar = m_window->menuBar()->palette();
    EXPECT_GE(ColorCodes::contrastRatio(bar.color(QPalette::WindowText), bar.color(QPalette::Window)), 4.5);
    const std::shared_ptr<const Theme> theme = m_themes.currentTheme();
    for (const GitStatus status : {GitStatus::modified, GitStatus::added, GitStatus::deleted,
                                   GitStatus::untracked, GitStatus::conflicted})
        EXPECT_GE(
            ColorCodes::contrastRatio(FileRowDelegate::gitColor(status, *theme), theme->backgroundColor()),
            4.5);
}

// Measures what was really painted, which also catches text drawn in a colour that does not come
// from the palette.
TEST_P(ThemedWindowTest, TheMenuBarAndAListRowReadOnScreen)
{
    ASSERT_TRUE(m_themes.setTheme(GetParam()));
    // Lets the events caused by the theme change be handled before the picture is taken.
    QCoreApplication::processEvents();
    const QImage shot = m_window->grab().toImage();

    QMenuBar* bar = m_window->menuBar();
    const QRect file = bar->actionGeometry(bar->actions().first());
    // The picture covers the whole window, so a rectangle in a widget's own coordinates has to be
    // moved by that widget's position in the window.
    EXPECT_GE(textContrast(shot, file.translated(bar->mapTo(m_window.get(), QPoint()))), 4.5) << "menu bar";

    const PaneViewController& pane = m_window->dualPaneController().leftPaneController();
    const int row = rowOf(m_window->dualPaneController().leftPaneManager(), "notes.txt");
    ASSERT_GE(row, 0);
    // The text-mode themes show their panes in the retro columns.
    if (RetroColumnView* columns = pane.retroView(); columns && pane.shownFileView() == columns) {
        // The frame is in fractional coordinates; this takes the smallest whole-pixel rectangle
        // that contains it.
        const QRect cell = columns->layout().frame(row).toAlignedRect();
        EXPECT_GE(textContrast(shot, cell.translated(columns->mapTo(m_window.get(), QPoint()))), 4.5)
            << "retro column row";
        return;
    }
    FileTableView* list = pane.tableView();
    ASSERT_EQ(pane.shownFileView(), list);
    // Row positions are relative to the viewport. Mapping from the list itself would leave out the
    // header above it and measure the wrong strip.
    const QRect rowArea(0, list->rowViewportPosition(row), list->viewport()->width(), list->rowHeight(row));
    EXPECT_GE(textContrast(shot, rowArea.translated(list->viewport()->mapTo(m_window.get(), QPoint()))), 4.5)
        << "list row";
}

INSTANTIATE_TEST_SUITE_P(
    EveryBuiltInTheme, ThemedWindowTest, ::testing::ValuesIn(builtInThemeIds()),
    [](const ::testing::TestParamInfo<QString>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "a-b" becomes
        // "a_b".
        return QString(info.param).replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
    });

class DesktopPreferenceTest : public ::testing::Test
{
protected:
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir("defaults.json")};
    NotificationCenter m_center;
    ThemeManager m_themes{m_defaults, m_center};
};

TEST_F(DesktopPreferenceTest, AThemeWithoutALookOfItsOwnFollowsTheDesktop)
{
    ApplicationPalette palette(m_themes);
    // A precondition: a theme with a preferred look would not follow the desktop, and the checks
    // below would say nothing.
    ASSERT_FALSE(m_themes.currentTheme()->preferredAppearance());
    palette.setDesktopPreference(Appearance::dark);
    EXPECT_EQ(palette.appearance(), Appearance::dark);
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightnessF(), 0.5);

    // The user's own choice wins over the desktop.
    m_themes.setAppearanceOverride(AppearanceOverride::light);
    EXPECT_EQ(palette.appearance(), Appearance::light);
    EXPECT_GT(QApplication::palette().color(QPalette::Window).lightnessF(), 0.5);

    // The override is dropped while the desktop still prefers dark, and then that preference is
    // withdrawn too. With neither to go by, the appearance falls back to light.
    m_themes.setAppearanceOverride(AppearanceOverride::system);
    palette.setDesktopPreference(std::nullopt);
    EXPECT_EQ(palette.appearance(), Appearance::light);
}

}  // namespace
