// The main window on a real X server (Xvfb with openbox), driven by keys
// that come through the window system (xdotool): what offscreen tests
// cannot see, because there a key reaches a widget without the shortcut
// map, the auto-repeat or the window manager's focus in between.

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/ui/app/AppDelegate.h"
#include "Quillmast/ui/keyboard/MainViewKeyboard.h"
#include "Quillmast/ui/menu/MainMenu.h"
#include "Quillmast/ui/palette/KeyboardShortcutsPanel.h"
#include "Quillmast/ui/palette/QuickSearchPanel.h"
#include "Quillmast/ui/palette/WindowPalettes.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/paneview/IconCollectionView.h"
#include "Quillmast/ui/paneview/IconGridModel.h"
#include "Quillmast/ui/settings/SettingsWindow.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/FocusHints.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/support/X11Display.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QScreen>
#include <QTest>

namespace {

// Counts the F1 presses that the window system marks as repeats.
class RepeatCounter : public QObject
{
public:
    RepeatCounter() { qApp->installEventFilter(this); }
    int repeats() const { return m_repeats; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The first widget the press reaches; the focus hints keep it there.
        if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_F1 && key->isAutoRepeat())
                ++m_repeats;
        }
        return false;
    }

private:
    int m_repeats = 0;
};

// The launched application's main window with its menu bar, on a private
// home holding twelve files, active on the X server.
class X11WindowTest : public test::PaneFixture
{
protected:
    void SetUp() override
    {
        QM_REQUIRE_X11();
        QDir home(m_home.path());
        for (int index = 0; index < 12; ++index)
            QFile(home.filePath(QStringLiteral("file%1.txt").arg(index, 2, 10, QLatin1Char('0'))))
                .open(QIODevice::WriteOnly);
        MainWindowServices windows = windowServices(m_themes, m_activities);
        windows.askToQuit
            = [](const QuitQuestion&) -> QCoro::Task<QuitAnswer> { co_return QuitAnswer::keepRunning; };
        windows.terminate = [] {};
        windows.shortcuts = &m_shortcuts;
        MainMenuServices menus;
        menus.defaults = &m_defaults;
        menus.notifications = &m_center;
        menus.shortcuts = &m_shortcuts;
        menus.themes = &m_themes;
        // A returning user who turned the tips off: the first-launch tour and
        // the Tip of the Day would each take the keyboard from the panes.
        m_defaults.set(AppDelegate::hasSeenAppTourKey, true);
        m_defaults.set(AppDelegate::showTipsOnLaunchKey, false);
        m_delegate = std::make_unique<AppDelegate>(windows, menus);
        m_delegate->applicationDidFinishLaunching();
        ASSERT_NE(window(), nullptr);
        QCoro::waitFor(body().controller().loadListings());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return hasFocus(body().leftPaneController()); }));
    }

    void TearDown() override
    {
        // A key a failed test left down would reach the next test's window.
        if (test::X11Display::shared().isInUse()) {
            test::X11Display::shared().run(QStringLiteral("xdotool"),
                                           {QStringLiteral("keyup"), QStringLiteral("F1")});
            test::X11Display::shared().run(QStringLiteral("xset"),
                                           {QStringLiteral("r"), QStringLiteral("on")});
        }
    }

    MainWindow* window() const { return m_delegate->mainWindowController(); }
    DualPaneViewController& body() const { return window()->dualPaneController(); }

    static bool hasFocus(const QWidget& area)
    {
        const QWidget* focus = QApplication::focusWidget();
        return focus && (focus == &area || area.isAncestorOf(focus));
    }

    // xdotool with these arguments, through the window system.
    static void xdotool(const QStringList& arguments)
    {
        ASSERT_TRUE(test::X11Display::shared().run(QStringLiteral("xdotool"), arguments))
            << "xdotool " << arguments.join(QLatin1Char(' ')).toStdString();
    }

    static void key(const QString& chord) { xdotool({QStringLiteral("key"), chord}); }

    // Switches theme by theme with the keyboard until a retro one shows.
    void switchToRetroTheme()
    {
        for (int step = 0; step < 20 && !m_themes.currentTheme()->supportsRetroEffects(); ++step) {
            const QString before = m_themes.currentTheme()->id();
            key(QStringLiteral("ctrl+alt+shift+t"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return m_themes.currentTheme()->id() != before; }));
        }
        ASSERT_TRUE(m_themes.currentTheme()->supportsRetroEffects());
    }

    test::ScopedHome m_home;
    ThemeManager m_themes{m_defaults, m_center};
    ActivityManager m_activities{m_clock};
    KeyboardShortcutSettings m_shortcuts{m_defaults, m_center};
    std::unique_ptr<AppDelegate> m_delegate;
};

TEST_F(X11WindowTest, ARetroThemeLeavesTheKeyboardInTheActivePane)
{
    PaneManager& left = body().leftPaneManager();
    PaneManager& right = body().rightPaneManager();
    ASSERT_NO_FATAL_FAILURE(switchToRetroTheme());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return body().leftPaneController().shownFileView() != body().leftPaneController().tableView()
            && body().rightPaneController().shownFileView() != body().rightPaneController().tableView();
    }));
    EXPECT_EQ(body().activePaneSide(), PaneSide::left);
    EXPECT_TRUE(hasFocus(body().leftPaneController()));

    const int leftCursor = left.cursorIndex();
    const int rightCursor = right.cursorIndex();
    key(QStringLiteral("Down"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return left.cursorIndex() != leftCursor; }))
        << "the arrow went elsewhere";
    EXPECT_EQ(right.cursorIndex(), rightCursor);
}

struct HoldCase
{
    const char* name;
    bool autoRepeat;
};

void PrintTo(const HoldCase& c, std::ostream* os)
{
    *os << c.name;
}

class X11FocusHintsTest : public X11WindowTest, public ::testing::WithParamInterface<HoldCase>
{
};

TEST_P(X11FocusHintsTest, HoldingF1ShowsTheHintsAndNotTheShortcutSheet)
{
    const HoldCase& c = GetParam();
    ASSERT_TRUE(test::X11Display::shared().run(
        QStringLiteral("xset"), {QStringLiteral("r"), QLatin1String(c.autoRepeat ? "on" : "off")}));
    FocusHints& hints = window()->keyboard().focusHints();
    RepeatCounter counter;

    xdotool({QStringLiteral("keydown"), QStringLiteral("F1")});
    // One on each pane and one on the sidebar.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hints.badges().size() == 3; }));
    if (c.autoRepeat) {
        // The server repeats the held key; the repeats add nothing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return counter.repeats() >= 2; }));
        // A busy X client may see a repeat's release before the press that
        // pairs it, and take it for a real release: the hints then come back
        // with the next press.
        EXPECT_TRUE(QTest::qWaitFor([&] { return hints.badges().size() == 3; }));
    }
    EXPECT_EQ(WindowPalettes::shortcutsPanel(), nullptr);

    xdotool({QStringLiteral("keyup"), QStringLiteral("F1")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return hints.badges().isEmpty(); }));
    EXPECT_EQ(WindowPalettes::shortcutsPanel(), nullptr);
    if (!c.autoRepeat)
        EXPECT_EQ(counter.repeats(), 0);
}

INSTANTIATE_TEST_SUITE_P(AutoRepeat, X11FocusHintsTest,
                         ::testing::Values(HoldCase{"On", true}, HoldCase{"Off", false}),
                         [](const ::testing::TestParamInfo<HoldCase>& info) {
                             return std::string(info.param.name);
                         });

// The colour a screen pixel shows, read back from the X server.
QColor screenPixel(const QWidget& widget, QPoint point)
{
    const QPoint global = widget.mapToGlobal(point);
    const QImage shot
        = QGuiApplication::primaryScreen()->grabWindow(0, global.x(), global.y(), 1, 1).toImage();
    return shot.pixelColor(0, 0);
}

bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue())
        <= 24;
}

TEST_F(X11WindowTest, IconModeFramesTheCursorTileOnScreen)
{
    PaneManager& left = body().leftPaneManager();
    key(QStringLiteral("ctrl+super+2"));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        IconCollectionView* icons = body().leftPaneController().iconView();
        return icons && body().leftPaneController().shownFileView() == icons
            && icons->gridModel()->rowCount() > 3;
    }));
    IconCollectionView& icons = *body().leftPaneController().iconView();
    const QColor cursorColor = m_themes.currentTheme()->cursorColor();
    const int start = left.cursorIndex();

    key(QStringLiteral("Right"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return left.cursorIndex() == start + 1; }));
    const auto frameEdge = [&](int row) {
        const QRect tile = icons.visualRect(icons.gridModel()->index(row));
        return QPoint(tile.left() + 1, tile.center().y());
    };
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return near(screenPixel(*icons.viewport(), frameEdge(start + 1)), cursorColor);
    })) << "no frame around the cursor's tile";
    EXPECT_FALSE(near(screenPixel(*icons.viewport(), frameEdge(start)), cursorColor))
        << "the frame stayed on the tile the cursor left";
}

TEST_F(X11WindowTest, EscapeClosesQuickSearchFromItsCheckBox)
{
    key(QStringLiteral("ctrl+f"));
    ASSERT_TRUE(QTest::qWaitFor([] {
        return WindowPalettes::quickSearchPanel() && WindowPalettes::quickSearchPanel()->isActiveWindow();
    }));
    key(QStringLiteral("Tab"));
    ASSERT_TRUE(
        QTest::qWaitFor([] { return qobject_cast<QCheckBox*>(QApplication::focusWidget()) != nullptr; }));

    key(QStringLiteral("Escape"));
    EXPECT_TRUE(QTest::qWaitFor([] { return WindowPalettes::quickSearchPanel() == nullptr; }));
}

TEST_F(X11WindowTest, SettingsOpensCentredInsideTheScreenWhereverTheWindowWent)
{
    const QRect area = window()->screen()->availableGeometry();
    const QList<QPoint> mainWindowSpots{
        area.topLeft(),
        area.bottomRight() - QPoint(window()->frameGeometry().width(), window()->frameGeometry().height()),
        QPoint(area.left(), area.bottom() - window()->frameGeometry().height() / 2)};
    for (const QPoint& spot : mainWindowSpots) {
        key(QStringLiteral("ctrl+comma"));
        ASSERT_TRUE(QTest::qWaitFor([this] {
            const SettingsWindow* settings = m_delegate->mainMenu()->settingsWindow();
            return settings && settings->isActiveWindow();
        }));
        const SettingsWindow& settings = *m_delegate->mainMenu()->settingsWindow();
        // The window manager reports the frame it drew after the window maps.
        const auto centre = [&] { return settings.geometry().center() - area.center(); };
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return settings.frameGeometry() != settings.geometry() && area.contains(settings.frameGeometry())
                && centre().manhattanLength() <= 2;
        })) << "frame "
            << settings.frameGeometry().x() << "," << settings.frameGeometry().y() << " "
            << settings.frameGeometry().width() << "x" << settings.frameGeometry().height()
            << ", off centre by " << centre().x() << "," << centre().y();

        key(QStringLiteral("Escape"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !settings.isVisible(); }));
        window()->move(spot);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window()->frameGeometry().topLeft() == spot; }));
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    }
}

}  // namespace
