// The main window on a real X server (Xvfb with openbox), driven by keys
// that come through the window system (xdotool): what offscreen tests
// cannot see, because there a key reaches a widget without the shortcut
// map, the auto-repeat or the window manager's focus in between.

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/paneview/ListViewSettings.h"
#include "Quillmast/model/search/SearchEngine.h"
#include "Quillmast/ui/app/AppDelegate.h"
#include "Quillmast/ui/keyboard/MainViewKeyboard.h"
#include "Quillmast/ui/menu/MainMenu.h"
#include "Quillmast/ui/palette/KeyboardShortcutsPanel.h"
#include "Quillmast/ui/palette/QuickSearchPanel.h"
#include "Quillmast/ui/palette/WindowPalettes.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneHeaderView.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/pane/TabItemView.h"
#include "Quillmast/ui/paneview/ColumnBrowserView.h"
#include "Quillmast/ui/paneview/IconCollectionView.h"
#include "Quillmast/ui/paneview/IconGridModel.h"
#include "Quillmast/ui/paneview/RetroColumnView.h"
#include "Quillmast/ui/search/FullSearchManager.h"
#include "Quillmast/ui/search/FullSearchWindow.h"
#include "Quillmast/ui/settings/SettingsWindow.h"
#include "Quillmast/ui/theme/BuiltInThemes.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/FocusHints.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/support/X11Display.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QToolButton>

namespace {

// Counts the F1 presses that the window system marks as repeats.
class RepeatCounter : public QObject
{
public:
    // A filter on the application sees the events of every widget in it. Qt drops the filter by
    // itself when this object is destroyed.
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
        // Returning false passes the event on, so counting doesn't change what the key does.
        return false;
    }

private:
    int m_repeats = 0;
};

// Counts the Shift+Tab presses that reach the application.
class BacktabCounter : public QObject
{
public:
    // Create it right before the press to be counted, as it counts from its construction on.
    BacktabCounter() { qApp->installEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A press passes through the window and may climb to parent widgets if ignored; comparing
        // with the focus widget counts it once. Qt reports Shift+Tab as Key_Backtab, not as
        // Key_Tab with a modifier.
        if (event->type() == QEvent::KeyPress && watched == QApplication::focusWidget()
            && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backtab)
            ++m_count;
        return false;
    }

private:
    int m_count = 0;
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
        // Zero padding to two digits gives file00.txt to file11.txt, so sorting by name is also
        // sorting by number. The full search test relies on ten of them starting with "file0".
        for (int index = 0; index < 12; ++index)
            QFile(home.filePath(QStringLiteral("file%1.txt").arg(index, 2, 10, QLatin1Char('0'))))
                .open(QIODevice::WriteOnly);
        MainWindowServices windows = windowServices(m_themes, m_activities);
        windows.askToQuit
            = [](const QuitQuestion&) -> QCoro::Task<QuitAnswer> { co_return QuitAnswer::keepRunning; };
        // Does nothing, so a quit can't end the test process.
        windows.terminate = [] {};
        windows.shortcuts = &m_shortcuts;
        MainMenuServices menus;
        menus.app.defaults = &m_defaults;
        menus.app.notifications = &m_center;
        menus.shortcuts = &m_shortcuts;
        menus.themes = &m_themes;
        // A returning user who turned the tips off: the first-launch tour and
        // the Tip of the Day would each take the keyboard from the panes.
        m_defaults.set(AppDelegate::hasSeenAppTourKey, true);
        m_defaults.set(AppDelegate::showTipsOnLaunchKey, false);
        m_delegate = std::make_unique<AppDelegate>(windows, menus);
        m_delegate->applicationDidFinishLaunching();
        // The helpers below dereference the window without a check, so set-up stops here if there
        // is none.
        ASSERT_NE(window(), nullptr);
        QCoro::waitFor(body().controller().loadListings());
        // Keys from xdotool go to whichever window holds the X focus. Without this wait and the
        // next one, a test's first key could arrive before the window manager has activated the
        // window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return hasFocus(body().leftPaneController()); }));
    }

    // GoogleTest calls this even when SetUp stopped early, hence the check that the display is in
    // use.
    void TearDown() override
    {
        // A key a failed test left down would reach the next test's window.
        if (test::X11Display::shared().isInUse()) {
            test::X11Display::shared().run(QStringLiteral("xdotool"),
                                           {QStringLiteral("keyup"), QStringLiteral("F1")});
            // Auto-repeat belongs to the X server, not to the window, so the case that turns it
            // off would otherwise leave it off for later tests.
            test::X11Display::shared().run(QStringLiteral("xset"),
                                           {QStringLiteral("r"), QStringLiteral("on")});
        }
    }

    MainWindow* window() const { return m_delegate->mainWindowController(); }
    DualPaneViewController& body() const { return window()->dualPaneController(); }

    // True for the area itself or a widget inside it; false when no widget of the application has
    // the focus.
    static bool hasFocus(const QWidget& area)
    {
        const QWidget* focus = QApplication::focusWidget();
        return focus && (focus == &area || area.isAncestorOf(focus));
    }

    // xdotool with these arguments, through the window system.
    static void xdotool(const QStringList& arguments)
    {
        // A fatal failure here leaves just this helper, and the test goes on. The message names
        // the command so that the later failures can be traced to it.
        ASSERT_TRUE(test::X11Display::shared().run(QStringLiteral("xdotool"), arguments))
            << "xdotool " << arguments.join(QLatin1Char(' ')).toStdString();
    }

    // The key travels by way of the X server, so it may not have been handled when this returns.
    // Callers wait for an effect before they compare.
    static void key(const QString& chord) { xdotool({QStringLiteral("key"), chord}); }

    // A folder beside the files at home with files of its own, where the right pane goes.
    void moveRightPaneElsewhere()
    {
        const QString other = m_home.path() + QStringLiteral("/other");
        QDir().mkpath(other);
        for (int index = 0; index < 8; ++index)
            QFile(other + QStringLiteral("/other%1.txt").arg(index)).open(QIODevice::WriteOnly);
        QCoro::waitFor(body().rightPaneManager().navigate(other));
    }

    // Clicks the middle of the widget through the window system.
    static void click(const QWidget& widget)
    {
        // Taken as X root coordinates, which match Qt's global ones at a scale factor of 1.
        const QPoint centre = widget.mapToGlobal(widget.rect().center());
        xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())});
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
    }

    // The pane whose cursor the arrow keys move: Down shows it once every
    // key sent before it has been handled.
    void expectKeyboardIn(PaneSide side)
    {
        PaneViewController& pane
            = side == PaneSide::left ? body().leftPaneController() : body().rightPaneController();
        PaneViewController& other
            = side == PaneSide::left ? body().rightPaneController() : body().leftPaneController();
        PaneManager& model = pane.paneManager();
        // Starting from row 0 leaves room below, so any Down that arrives gives a cursor above 0.
        // The pane needs more than one row, and in icon mode more than one row of tiles.
        model.setCursorIndex(0);
        const int otherCursor = other.paneManager().cursorIndex();
        key(QStringLiteral("Down"));
        // One row down: the next tile row in icon mode.
        EXPECT_TRUE(QTest::qWaitFor([&] { return model.cursorIndex() > 0; })) << "the arrow went elsewhere";
        // Compared after the wait, when the key has been handled, so a key that moved both panes
        // is caught too.
        EXPECT_EQ(other.paneManager().cursorIndex(), otherCursor);
        EXPECT_EQ(body().activePaneSide(), side);
        EXPECT_TRUE(hasFocus(pane));
    }

    // Switches theme by theme with the keyboard until a retro one shows.
    void switchToRetroTheme()
    {
        // Twenty steps bound the search, so a set of themes without a retro one fails at the end
        // and doesn't loop forever.
        for (int step = 0; step < 20 && !m_themes.currentTheme()->supportsRetroEffects(); ++step) {
            const QString before = m_themes.currentTheme()->id();
            key(QStringLiteral("ctrl+alt+shift+t"));
            // Waiting for the id to change pairs each key press with one theme; otherwise the loop
            // could send more presses and overshoot.
            ASSERT_TRUE(QTest::qWaitFor([&] { return m_themes.currentTheme()->id() != before; }));
        }
        ASSERT_TRUE(m_themes.currentTheme()->supportsRetroEffects());
    }

    test::ScopedHome m_home;
    ThemeManager m_themes{m_defaults, m_center};
    ActivityManager m_activities{m_clock};
    KeyboardShortcutSettings m_shortcuts{m_defaults, m_center};
    // Declared last and so destroyed first, while the themes, activities and shortcuts that it was
    // given pointers to still exist.
    std::unique_ptr<AppDelegate> m_delegate;
};

TEST_F(X11WindowTest, ARetroThemeLeavesTheKeyboardInTheActivePane)
{
    PaneManager& left = body().leftPaneManager();
    PaneManager& right = body().rightPaneManager();
    ASSERT_NO_FATAL_FAILURE(switchToRetroTheme());
    // Both panes must have left the table view, as the theme replaces the view that had the
    // keyboard. Checking focus earlier would test the old view.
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
    // Set before the key goes down, so that the whole hold runs under the case's setting.
    ASSERT_TRUE(test::X11Display::shared().run(
        QStringLiteral("xset"), {QStringLiteral("r"), QLatin1String(c.autoRepeat ? "on" : "off")}));
    FocusHints& hints = window()->keyboard().focusHints();
    RepeatCounter counter;

    // Sends the press alone. The key stays down on the server until the keyup below, or until
    // TearDown if an assertion fails in between.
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
    // Looked at again after the release, since a sheet that opens as the key goes up would have
    // passed the first check.
    EXPECT_EQ(WindowPalettes::shortcutsPanel(), nullptr);
    // Guards the case itself: with auto-repeat off, a counted repeat would mean that the setting
    // never took hold.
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
    // Window id 0 grabs from the screen itself, so the pixel is what is really displayed,
    // including anything that lies over the widget.
    const QImage shot
        = QGuiApplication::primaryScreen()->grabWindow(0, global.x(), global.y(), 1, 1).toImage();
    return shot.pixelColor(0, 0);
}

// Adds up the differences of the three channels, which leaves room for blending. (200, 100, 50)
// and (208, 108, 58) differ by 24 and still match; one step more and they don't.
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
        // The icon view can be null until the mode has been switched, so the pointer is tested
        // before it is used. More than three tiles guarantee a neighbour for the cursor to move
        // to.
        IconCollectionView* icons = body().leftPaneController().iconView();
        return icons && body().leftPaneController().shownFileView() == icons
            && icons->gridModel()->rowCount() > 3;
    }));
    IconCollectionView& icons = *body().leftPaneController().iconView();
    const QColor cursorColor = m_themes.currentTheme()->cursorColor();
    const int start = left.cursorIndex();

    key(QStringLiteral("Right"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return left.cursorIndex() == start + 1; }));
    // One pixel in from the tile's left edge at half its height, where the frame runs and no icon
    // or label is expected. A tile at (10, 20) sized 100 by 80 is sampled at (11, 59).
    const auto frameEdge = [&](int row) {
        const QRect tile = icons.visualRect(icons.gridModel()->index(row));
        return QPoint(tile.left() + 1, tile.center().y());
    };
    // The cursor index changes before the view repaints, so the pixel is polled until the new
    // frame reaches the screen.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return near(screenPixel(*icons.viewport(), frameEdge(start + 1)), cursorColor);
    })) << "no frame around the cursor's tile";
    // Sampled after the new frame has been seen, so it tells whether that repaint also cleared the
    // old one.
    EXPECT_FALSE(near(screenPixel(*icons.viewport(), frameEdge(start)), cursorColor))
        << "the frame stayed on the tile the cursor left";
}

TEST_F(X11WindowTest, EscapeClosesQuickSearchFromItsCheckBox)
{
    key(QStringLiteral("ctrl+f"));
    // The panel must be active as well as present, or the Tab below would go to the main window
    // and switch panes.
    ASSERT_TRUE(QTest::qWaitFor([] {
        return WindowPalettes::quickSearchPanel() && WindowPalettes::quickSearchPanel()->isActiveWindow();
    }));
    key(QStringLiteral("Tab"));
    // Makes sure that the focus has really left the text field; otherwise Escape would test the
    // field and not the check box.
    ASSERT_TRUE(
        QTest::qWaitFor([] { return qobject_cast<QCheckBox*>(QApplication::focusWidget()) != nullptr; }));

    key(QStringLiteral("Escape"));
    EXPECT_TRUE(QTest::qWaitFor([] { return WindowPalettes::quickSearchPanel() == nullptr; }));
}

TEST_F(X11WindowTest, CtrlEInFullSearchsQueryFieldFlipsRegexAndSearchesAgain)
{
    key(QStringLiteral("ctrl+shift+f"));
    ASSERT_TRUE(QTest::qWaitFor([] {
        FullSearchWindow* search = FullSearchManager::searchPanel();
        return search && search->isActiveWindow() && search->searchField()->hasFocus();
    }));
    // A QPointer turns null if the window is deleted, whereas a plain pointer would be left
    // dangling.
    QPointer<FullSearchWindow> search = FullSearchManager::searchPanel();
    xdotool({QStringLiteral("type"), QStringLiteral("file0.")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return search->searchField()->text() == QStringLiteral("file0."); }));
    // Ctrl+E is also a text field's shortcut for the end of the line on X11. From position 0, a
    // field that took the key would show the cursor at 6, after "file0.".
    search->searchField()->setCursorPosition(0);

    key(QStringLiteral("ctrl+e"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return search->regexBox()->isChecked(); })) << "the field kept the key";
    EXPECT_EQ(search->searchField()->cursorPosition(), 0);
    // The engine must hold the typed query and be idle, as results read during a search could be
    // incomplete.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return search->searchEngine().currentQuery() == QStringLiteral("file0.")
            && !search->searchEngine().isSearching();
    }));
    // As a pattern the dot stands for any character, so file00.txt to file09.txt match, while
    // file10.txt and file11.txt don't. Taken literally, "file0." would match none of the files,
    // since a digit follows "file0" in each.
    EXPECT_EQ(search->searchEngine().results().size(), 10u) << "file00.txt to file09.txt by the pattern";
    search->close();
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
        // Frame and content differ once the window manager has reported its decorations. The
        // distance adds both axes: off by (1, -1) gives 2 and passes, which allows for rounding in
        // whole-pixel centres.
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
        // Moving is a request to the window manager, so the new position is awaited before going
        // on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window()->frameGeometry().topLeft() == spot; }));
        // The next Ctrl+comma has to find the main window active again after the settings window
        // has gone.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    }
}

struct TabCase
{
    const char* name;
    const char* theme;
    ViewMode mode;
};

void PrintTo(const TabCase& c, std::ostream* os)
{
    *os << c.name;
}

class X11TabTest : public X11WindowTest, public ::testing::WithParamInterface<TabCase>
{
protected:
    // May return null, because a pane need not have built the view of a mode that it hasn't shown
    // yet.
    static QWidget* viewOf(const PaneViewController& pane, ViewMode mode)
    {
        switch (mode) {
        case ViewMode::list: return pane.tableView();
        case ViewMode::icon: return pane.iconView();
        case ViewMode::column: return pane.retroView();
        case ViewMode::columnBrowser: return pane.columnBrowser();
        }
        return nullptr;
    }
    bool shows(const PaneViewController& pane, ViewMode mode) const
    {
        QWidget* view = viewOf(pane, mode);
        // Without the null test, a view not built yet would count as shown in a pane that shows
        // nothing.
        return view && pane.shownFileView() == view;
    }
};

// Tab moves the active pane and the keyboard together in every view mode,
// plain and retro: the arrows and F7 act on the pane that Tab made active.
TEST_P(X11TabTest, TabSwitchesTheActivePaneWithTheKeyboard)
{
    const TabCase& c = GetParam();
    ASSERT_TRUE(m_themes.setTheme(QString::fromUtf8(c.theme)));
    ASSERT_NO_FATAL_FAILURE(moveRightPaneElsewhere());
    PaneManager& left = body().leftPaneManager();
    PaneManager& right = body().rightPaneManager();
    left.setViewMode(c.mode);
    right.setViewMode(c.mode);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return shows(body().leftPaneController(), c.mode) && shows(body().rightPaneController(), c.mode);
    }));
    // Changing theme and mode swaps the views, so the focus is put on the one now shown. Tab then
    // starts from a known place.
    body().leftPaneController().restoreFocusToFileView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasFocus(body().leftPaneController()); }));

    key(QStringLiteral("Tab"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return body().activePaneSide() == PaneSide::right; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasFocus(body().rightPaneController()); }));
    if (c.mode != ViewMode::columnBrowser) {
        // The column browser's arrows walk its own columns.
        const int last = int(right.filteredItems().size()) - 1;
        // From the last item there is room above, so an Up that reaches this pane has to lower the
        // index.
        right.setCursorIndex(last);
        const int leftCursor = left.cursorIndex();
        key(QStringLiteral("Up"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return right.cursorIndex() < last; }));
        EXPECT_EQ(left.cursorIndex(), leftCursor);
    }
    key(QStringLiteral("F7"));
    // Typed only once the window manager has given the dialog the keyboard.
    ASSERT_TRUE(QTest::qWaitFor([] {
        return QApplication::activeModalWidget() && QApplication::activeModalWidget()->isActiveWindow();
    }));
    xdotool({QStringLiteral("type"), QStringLiteral("made-here")});
    key(QStringLiteral("Return"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(right.currentPath() + "/made-here"); }));
    // The left pane's folder is the parent of the right one's, so a folder made in the wrong pane
    // would show up here.
    EXPECT_FALSE(QFileInfo::exists(left.currentPath() + "/made-here"));
    // The pane shows its new folder before the keys go on.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return rowOf(right, QStringLiteral("made-here")) >= 0 && !right.isLoading(); }));

    // A dialog still closing would take the Tab for itself and leave the panes as they were.
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
    key(QStringLiteral("Tab"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return body().activePaneSide() == PaneSide::left; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasFocus(body().leftPaneController()); }));

    // Created after the earlier Tab presses, so it sees just the Shift+Tab that follows.
    BacktabCounter backtabs;
    key(QStringLiteral("shift+Tab"));
    // The test doesn't fix which pane Shift+Tab ends in. It waits for the key to arrive and then
    // requires that the active pane, whichever it is, has the keyboard.
    ASSERT_TRUE(QTest::qWaitFor([&] { return backtabs.count() == 1; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasFocus(body().activePaneController()); }));
    if (c.mode != ViewMode::columnBrowser)
        expectKeyboardIn(body().activePaneSide());
    EXPECT_FALSE(hasFocus(body().activePaneSide() == PaneSide::left ? body().rightPaneController()
                                                                    : body().leftPaneController()));
}

// The four view modes under each of two themes, since the theme may change which widget shows a
// mode.
INSTANTIATE_TEST_SUITE_P(
    Modes, X11TabTest,
    ::testing::Values(TabCase{"ModernList", "modern", ViewMode::list},
                      TabCase{"ModernIcon", "modern", ViewMode::icon},
                      TabCase{"ModernColumn", "modern", ViewMode::column},
                      TabCase{"ModernColumnBrowser", "modern", ViewMode::columnBrowser},
                      TabCase{"CobaltList", "cobalt-commander", ViewMode::list},
                      TabCase{"CobaltIcon", "cobalt-commander", ViewMode::icon},
                      TabCase{"CobaltColumn", "cobalt-commander", ViewMode::column},
                      TabCase{"CobaltColumnBrowser", "cobalt-commander", ViewMode::columnBrowser}),
    [](const ::testing::TestParamInfo<TabCase>& info) { return std::string(info.param.name); });

enum class HeaderPart { newTab, tab, upButton, breadcrumb };

struct HeaderCase
{
    const char* name;
    HeaderPart part;
    // The stored "clickToSwitchPane"; none leaves it absent.
    std::optional<bool> clickToSwitch;
};

void PrintTo(const HeaderCase& c, std::ostream* os)
{
    *os << c.name;
}

class X11HeaderPressTest : public X11WindowTest, public ::testing::WithParamInterface<HeaderCase>
{
protected:
    // Null means that the header lacks the part; the caller asserts on it before clicking.
    static QWidget* partOf(PaneHeaderView& header, HeaderPart part)
    {
        switch (part) {
        case HeaderPart::newTab: return header.addTabButton();
        // value(0) gives null for an empty list, where at(0) would be out of range.
        case HeaderPart::tab: return header.tabViews().value(0);
        case HeaderPart::upButton: return header.upButton();
        case HeaderPart::breadcrumb: {
            const QList<QToolButton*> crumbs = header.breadcrumbButtons();
            // The last crumb is the folder shown, so the one before it is its parent. With crumbs
            // ending in home and "other", index size - 2 is home. A single crumb has no parent and
            // gives null.
            return crumbs.size() > 1 ? crumbs.at(crumbs.size() - 2) : nullptr;
        }
        }
        return nullptr;
    }
};

// A press on the inactive pane's header makes that pane active, keyboard
// and all, unless the setting says no; either way the keyboard ends in the
// active pane.
TEST_P(X11HeaderPressTest, APressOnTheInactiveHeaderLeavesTheKeyboardInTheActivePane)
{
    const HeaderCase& c = GetParam();
    // Written just for the cases that carry a value, so the others run with the key absent.
    if (c.clickToSwitch)
        m_defaults.set(ListViewSettings::clickToSwitchPaneKey, *c.clickToSwitch);
    ASSERT_NO_FATAL_FAILURE(moveRightPaneElsewhere());
    PaneManager& right = body().rightPaneManager();
    // Remembered before the click, because going up changes the current path and the cursor is
    // then expected on this folder.
    const QString rightFolder = right.currentPath();
    // The case means something only if the click lands on the inactive side, so the left pane has
    // to be the active one first.
    ASSERT_EQ(body().activePaneSide(), PaneSide::left);
    PaneHeaderView& header = *body().rightPaneController().headerView();
    QWidget* part = partOf(header, c.part);
    ASSERT_NE(part, nullptr);
    // The click aims at the centre of the part, which has no useful position until the layout has
    // given it a size.
    ASSERT_TRUE(QTest::qWaitFor([&] { return part->isVisible() && part->width() > 0; }));

    click(*part);
    // What the part itself does happens on the pane it belongs to.
    switch (c.part) {
    // The pane starts with one tab, so two means that the button worked on the right pane, whether
    // or not that pane became active.
    case HeaderPart::newTab: ASSERT_TRUE(QTest::qWaitFor([&] { return right.tabs().size() == 2; })); break;
    // The first tab has no effect of its own to wait for; the active side is checked after the
    // switch.
    case HeaderPart::tab: break;
    case HeaderPart::upButton:
        // Home, the cursor on the folder left.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return right.cursorItem() && right.cursorItem()->path() == rightFolder; }));
        break;
    case HeaderPart::breadcrumb:
        // The folder "other" is listed in its parent, so its row shows that the crumb led there.
        ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf(right, QStringLiteral("other")) >= 0; }));
        break;
    }
    // An absent setting counts as on, so of the eight cases the four without a value expect the
    // right pane, and the four with false expect the left.
    const bool switches = c.clickToSwitch.value_or(true);
    const PaneSide expected = switches ? PaneSide::right : PaneSide::left;
    ASSERT_TRUE(QTest::qWaitFor([&] { return body().activePaneSide() == expected; }));
    // Beyond the active side, this sends a real arrow key to prove that the keyboard went along
    // with it.
    expectKeyboardIn(expected);
}

INSTANTIATE_TEST_SUITE_P(
    Parts, X11HeaderPressTest,
    ::testing::Values(HeaderCase{"NewTab", HeaderPart::newTab, std::nullopt},
                      HeaderCase{"Tab", HeaderPart::tab, std::nullopt},
                      HeaderCase{"UpButton", HeaderPart::upButton, std::nullopt},
                      HeaderCase{"Breadcrumb", HeaderPart::breadcrumb, std::nullopt},
                      HeaderCase{"NewTabNotSwitching", HeaderPart::newTab, false},
                      HeaderCase{"TabNotSwitching", HeaderPart::tab, false},
                      HeaderCase{"UpButtonNotSwitching", HeaderPart::upButton, false},
                      HeaderCase{"BreadcrumbNotSwitching", HeaderPart::breadcrumb, false}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

// Every key typed right after Ctrl+F reaches the field, in order, while the
// window manager is still activating the panel; none moves the pane.
TEST_F(X11WindowTest, KeysTypedRightAfterCtrlFReachQuickSearchInABigFolder)
{
    const QString big = m_home.path() + QStringLiteral("/big");
    QDir().mkpath(big);
    for (int index = 0; index < 100000; ++index)
        QFile(big + QStringLiteral("/f%1").arg(index, 5, 10, QLatin1Char('0'))).open(QIODevice::WriteOnly);
    PaneManager& left = body().leftPaneManager();
    QCoro::waitFor(left.navigate(big));
    // Listing this many entries takes long, hence up to a minute. The keys wait until loading is
    // over, so the cursor noted next isn't moved by the listing itself.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return left.listedItems().size() > 100000 && !left.isLoading(); }, 60000));
    const int cursor = left.cursorIndex();

    // One xdotool call without delay puts the six keys in a row, so the later ones can arrive
    // before the panel is active. Separate calls would give it time and miss the case.
    xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0"), QStringLiteral("ctrl+f"),
             QStringLiteral("f"), QStringLiteral("0"), QStringLiteral("9"), QStringLiteral("9"),
             QStringLiteral("9")});
    ASSERT_TRUE(QTest::qWaitFor([] { return WindowPalettes::quickSearchPanel() != nullptr; }));
    QuickSearchPanel& panel = *WindowPalettes::quickSearchPanel();
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.searchField()->text() == QStringLiteral("f0999"); }))
        << panel.searchField()->text().toStdString();
    // The names run from f00000 to f99999, and "f0999" fits f09990 to f09999, so ten remain.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return panel.statusLabel()->text() == QStringLiteral("10 of 100000 items"); }, 10000));
    // A key that slipped through to the pane while the panel was opening could have moved its
    // cursor.
    EXPECT_EQ(left.cursorIndex(), cursor);
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(QTest::qWaitFor([] { return WindowPalettes::quickSearchPanel() == nullptr; }));
}

}  // namespace
