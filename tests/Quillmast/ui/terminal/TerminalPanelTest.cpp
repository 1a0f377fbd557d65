/*
 * Exercises the terminal from single key events up to a whole main window, with shells started
 * from a service set that points at a temporary home. The early tests push synthetic input into a
 * view and read back the bytes sent, the selection or the screen text. The panel tests cover keyed
 * sessions, the header and the sync button. The window tests cover height, focus and the two-way
 * link between pane folder and shell folder. Shells run in their own processes, so their effects
 * are polled for rather than read at once.
 */
#include "Quillmast/model/terminal/TerminalConfig.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/terminal/TerminalPanelController.h"
#include "Quillmast/ui/terminal/TerminalResizeHandle.h"
#include "Quillmast/ui/terminal/TerminalView.h"
#include "Quillmast/ui/terminal/TerminalViewController.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace terminalPanelTest {

namespace {

// Milliseconds. The wait helpers return as soon as their condition holds, so a generous limit
// costs time only when a test is failing.
constexpr int kWait = 20000;

// Keeps a pointer to the defaults, which therefore have to outlive the services and whatever is
// built from them. HOME and homeDir come from the same string, so the shell and the session agree
// on where home is.
TerminalSession::Services servicesFor(UserDefaults& defaults, const QString& home)
{
    TerminalSession::Services services;
    services.defaults = &defaults;
    services.environment.insert("HOME", home);
    services.environment.insert("SHELL", "/bin/bash");
    services.environment.insert("PATH", "/usr/bin:/bin");
    services.homeDir = home;
    services.dataDir = home + "/data";
    services.tempFolder = home;
    return services;
}

// Covers the scrollback too, so output that has already scrolled off is still found. Rows above
// the screen have negative indices: with 10 scrollback lines on a 24 by 80 screen the range runs
// from {-10, 0} to {23, 79}.
QString screenText(const TerminalSession& session)
{
    const TerminalEmulator& screen = session.emulator();
    return screen.text({-screen.scrollbackSize(), 0}, {screen.rows() - 1, screen.columns() - 1});
}

class TerminalPanelTest : public ::testing::Test
{
protected:
    // Declared before the defaults because their file path is built from it. Destruction runs the
    // other way round, so the folder outlives the store that lives in it.
    test::TempDir m_home;
    UserDefaults m_defaults{m_home("defaults.json"), std::chrono::hours(24)};
};

// Asks the static decision directly, with no widget or shell. The pairs matter: a plain backtick
// belongs to the program while Ctrl with a backtick is left to the application, and Ctrl+C is
// taken both with and without Shift.
TEST(TerminalViewKeysTest, ShortcutOverrideTakenForProgramKeysOnly)
{
    struct Row
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        // True when the view claims the key. Qt then delivers it as an ordinary key press rather
        // than firing a matching shortcut.
        bool taken;
    };
    const Row rows[] = {
        {Qt::Key_C, Qt::ControlModifier, true},
        {Qt::Key_W, Qt::ControlModifier, true},
        {Qt::Key_D, Qt::ControlModifier, true},
        {Qt::Key_F10, Qt::NoModifier, true},
        {Qt::Key_QuoteLeft, Qt::NoModifier, true},
        {Qt::Key_B, Qt::AltModifier, true},
        {Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, true},
        {Qt::Key_QuoteLeft, Qt::ControlModifier, false},
        {Qt::Key_Equal, Qt::ControlModifier | Qt::AltModifier, false},
        {Qt::Key_Minus, Qt::ControlModifier | Qt::AltModifier, false},
        {Qt::Key_T, Qt::MetaModifier, false},
    };
    for (const Row& row : rows) {
        const QKeyEvent event(QEvent::ShortcutOverride, row.key, row.modifiers);
        // Every row fails on this same source line, so the key and modifiers are printed to tell
        // the rows apart.
        EXPECT_EQ(TerminalView::takesShortcutOverride(event), row.taken) << row.key << " " << int(row.modifiers);
    }
}

// Builds the command line echo `printf tick-%s tock` in pieces. Only the two backticks and Return
// pass through the view's key handling; the rest goes straight to the session.
TEST_F(TerminalPanelTest, FocusedViewTakesTheOverrideAndPlainBacktickReachesTheProgram)
{
    TerminalViewController controller(servicesFor(m_defaults, m_home.path()));
    controller.resize(600, 300);
    controller.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&controller));
    TerminalView* view = controller.terminalView();
    view->setFocus();
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_F10, Qt::NoModifier);
    QApplication::sendEvent(view, &override);
    EXPECT_TRUE(override.isAccepted());
    // The text below is meant for a shell, so nothing is sent until one is running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.isRunning(); }, kWait));
    controller.session().sendText("echo ");
    QTest::keyClick(view, Qt::Key_QuoteLeft, Qt::NoModifier);
    controller.session().sendText("printf tick-%s tock");
    QTest::keyClick(view, Qt::Key_QuoteLeft, Qt::NoModifier);
    QTest::keyClick(view, Qt::Key_Return);
    // The echoed command line holds "tick-%s tock", so "tick-tock" can only appear once the shell
    // has run the substitution. That needs both backticks to have arrived.
    EXPECT_TRUE(QTest::qWaitFor([&] { return screenText(controller.session()).contains("tick-tock"); }, kWait))
        << screenText(controller.session()).toStdString();
}

// Delivers the event synchronously, so callers can check the result on the next line. `button` is
// the one that caused the event and `buttons` are those still held: a press passes the same button
// in both, a move passes NoButton with the held one, and a release passes NoButton as `buttons`.
void sendMouse(QWidget& target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, at, target.mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(&target, &event);
}

// Runs three phases on one view: a plain drag that selects, a drag and a wheel notch after the
// program has asked for mouse reports, and a Shift drag that selects although reporting is still
// on. Text is fed to the emulator directly, so no shell output can disturb the cells.
TEST_F(TerminalPanelTest, MouseGoesToAProgramThatAsksAndShiftDragStillSelects)
{
    TerminalSession session(servicesFor(m_defaults, m_home.path()));
    TerminalView view(session);
    QByteArray sent;
    // The first callback receives the bytes the emulator sends out, and collecting them here shows
    // exactly what a program would read. The lambda refers to `sent`, which has to stay alive as
    // long as events are delivered.
    session.emulator().setCallbacks({[&](QByteArrayView bytes) { sent.append(bytes); }, {}, {}, {}, {}});
    const QSize cell = view.cellSize();
    // Aims at the middle of a cell so that rounding cannot land in a neighbour. With cells of 8 by
    // 16 pixels, row 1 and column 2 give the point (20, 24).
    const auto at = [&](int row, int column) {
        return QPoint(column * cell.width() + cell.width() / 2, row * cell.height() + cell.height() / 2);
    };

    // No reporting has been requested yet, so the drag belongs to the view. Both end cells count:
    // columns 0 to 4 give the five letters of "hello", and nothing is sent.
    session.emulator().feed("hello");
    sendMouse(view, QEvent::MouseButtonPress, at(0, 0), Qt::LeftButton, Qt::LeftButton);
    sendMouse(view, QEvent::MouseMove, at(0, 4), Qt::NoButton, Qt::LeftButton);
    sendMouse(view, QEvent::MouseButtonRelease, at(0, 4), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(view.selectedText(), "hello");
    EXPECT_TRUE(sent.isEmpty());

    // Mode 1002 asks for presses, releases and motion while a button is held; mode 1006 selects
    // the SGR form of the reports.
    session.emulator().feed("\x1b[?1002h\x1b[?1006h");
    sendMouse(view, QEvent::MouseButtonPress, at(1, 2), Qt::RightButton, Qt::RightButton);
    sendMouse(view, QEvent::MouseMove, at(2, 3), Qt::NoButton, Qt::RightButton);
    sendMouse(view, QEvent::MouseButtonRelease, at(2, 3), Qt::RightButton, Qt::NoButton);
    // SGR reports read button;column;row, counted from 1, ending in M for a press or motion and m
    // for a release. The right button is 2 and motion adds 32, hence 34. Row 1, column 2 becomes
    // 3;2, and row 2, column 3 becomes 4;3.
    EXPECT_EQ(sent, "\x1b[<2;3;2M\x1b[<34;4;3M\x1b[<2;4;3m");
    sent.clear();
    // A delta of -120 is one notch downwards, which is reported as button 65. The offset stays at
    // 0 because the notch goes to the program instead of scrolling the view.
    QWheelEvent wheel(at(2, 3), view.mapToGlobal(at(2, 3)), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
    EXPECT_EQ(sent, "\x1b[<65;4;3M");
    EXPECT_EQ(view.scrollOffset(), 0);

    sent.clear();
    // Shift makes this drag a selection: columns 1 to 3 of "hello" give "ell". The release comes
    // without Shift, so the view has to go by how the drag began; judging the release alone would
    // put a report into `sent`.
    sendMouse(view, QEvent::MouseButtonPress, at(0, 1), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    sendMouse(view, QEvent::MouseMove, at(0, 3), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    sendMouse(view, QEvent::MouseButtonRelease, at(0, 3), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(view.selectedText(), "ell");
    EXPECT_TRUE(sent.isEmpty());
}

// Pastes a command, lets the shell run it, then copies the screen back. The clipboard holds the
// unevaluated sum 20+22, so "pasted-42" can only come from the shell's own output.
TEST_F(TerminalPanelTest, CopyAndBracketedPaste)
{
    TerminalViewController controller(servicesFor(m_defaults, m_home.path()));
    controller.resize(600, 300);
    controller.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.isRunning(); }, kWait));
    QApplication::clipboard()->setText("echo pasted-$((20+22))");
    controller.terminalView()->setFocus();
    QTest::keyClick(controller.terminalView(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(controller.terminalView(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screenText(controller.session()).contains("pasted-42"); }, kWait));

    controller.terminalView()->selectAll();
    // Emptied first, so whatever is found afterwards was put there by the copy shortcut.
    QApplication::clipboard()->clear();
    QTest::keyClick(controller.terminalView(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(QApplication::clipboard()->text().contains("pasted-42"));
}

// A cell keeps its colour in a form that is looked up on use. The same `red` value taken from the
// cell therefore resolves to #cc0000 under the first scheme and #ff5555 after the change, without
// the text being fed again.
TEST_F(TerminalPanelTest, SchemeChangeRecoloursWhatIsOnScreen)
{
    TerminalViewController controller(servicesFor(m_defaults, m_home.path()));
    TerminalView* view = controller.terminalView();
    controller.session().feed("\x1b[31mred");
    EXPECT_EQ(view->backgroundColor(), QColor("#000000"));
    const TerminalCellColor red = controller.session().emulator().cell(0, 0).foreground;
    EXPECT_EQ(view->resolve(red, true), QColor("#cc0000"));

    // Both settings are stored before the one notification, so a single refresh has to pick up the
    // scheme and the cursor shape together.
    m_defaults.set(TerminalConfig::colorSchemeKey, "Dracula");
    m_defaults.set(TerminalConfig::cursorShapeKey, "bar");
    NotificationCenter::defaultCenter().post(TerminalConfig::appearanceChanged);
    EXPECT_EQ(view->backgroundColor(), QColor("#282a36"));
    EXPECT_EQ(view->resolve(red, true), QColor("#ff5555"));
    EXPECT_EQ(view->cursorStyle(), TerminalCursorStyle::blinkBar);
    controller.resize(300, 200);
    controller.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&controller));
    const QImage image = view->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // Two pixels in from the bottom right corner, far from the text at the top left, so the sample
    // is background.
    EXPECT_EQ(image.pixelColor(image.width() - 2, image.height() - 2).name(), QColor("#282a36").name());
}

// The steps run 12, 13, 12, 11 and back to 12 points. The reset is checked in the defaults and not
// just on the view, because that is where the size is shared.
TEST_F(TerminalPanelTest, FontCommandsStepTheSharedSize)
{
    TerminalViewController controller(servicesFor(m_defaults, m_home.path()));
    controller.increaseFontSize();
    EXPECT_EQ(controller.terminalView()->terminalFont().pointSizeF(), 13);
    controller.decreaseFontSize();
    controller.decreaseFontSize();
    EXPECT_EQ(controller.terminalView()->terminalFont().pointSizeF(), 11);
    controller.resetFontSize();
    EXPECT_EQ(m_defaults.doubleValue(TerminalConfig::fontSizeKey), 12);
    // A family that is not installed must not disturb the size. The controller is told to apply
    // its settings again, since only the stored value has changed.
    m_defaults.set(TerminalConfig::fontFamilyKey, "No Such Font Family");
    controller.applyTheme();
    EXPECT_EQ(controller.terminalView()->terminalFont().pointSizeF(), 12);
}

// The panel starts with one session of its own, which is counted and which it returns to when the
// keyed sessions are closed. A keyed session is created the first time its key is activated and
// reused after that.
TEST_F(TerminalPanelTest, SessionsByKey)
{
    TerminalPanelController panel(servicesFor(m_defaults, m_home.path()));
    EXPECT_EQ(panel.sessionCount(), 1);
    EXPECT_EQ(panel.activeSessionKey(), QString());

    panel.setActiveSession("left:1:local", TerminalSessionMode::local(), QString("/tmp"));
    TerminalViewController* first = panel.activeSession();
    EXPECT_EQ(first->session().startDirectory(), QString("/tmp"));
    // The key already exists, so the new folder is ignored: a start folder counts only when the
    // session is created, and /tmp stays.
    panel.setActiveSession("left:1:local", TerminalSessionMode::local(), QString("/srv"));
    EXPECT_EQ(first->session().startDirectory(), QString("/tmp"));

    SFTPConnectionConfig server;
    server.host = "h";
    server.username = "u";
    panel.setActiveSession("left:1:sftp:u@h:22", TerminalSessionMode::ssh(server), std::nullopt);
    // Moving to a remote session does not forget the last local key. The expected fingerprint is
    // the part of the session key after "left:1:".
    EXPECT_EQ(panel.lastLocalSessionKey(), QString("left:1:local"));
    EXPECT_EQ(panel.activeSessionSSHFingerprint(), QString("sftp:u@h:22"));
    EXPECT_FALSE(panel.activeSessionIsLiveLocal());
    panel.setActiveSession("left:1:local", TerminalSessionMode::local(), std::nullopt);
    EXPECT_EQ(panel.activeSession(), first);
    // The initial session, the local one and the SSH one. Returning to the local key added none.
    EXPECT_EQ(panel.sessionCount(), 3);

    panel.closeSession("left:1:sftp:u@h:22");
    // This one is active, so closing it sends the panel back to its initial session. It was also
    // the last local session, so that key is cleared with it.
    panel.closeSession("left:1:local");
    EXPECT_EQ(panel.activeSessionKey(), QString());
    EXPECT_FALSE(panel.lastLocalSessionKey());
    EXPECT_EQ(panel.sessionCount(), 1);
    // An unknown key is ignored and leaves the count alone.
    panel.closeSession("never there");
    EXPECT_EQ(panel.sessionCount(), 1);
}

// Walks the header through its location kinds, clicking a button in most of them, and compares the
// collected answers at the end in click order.
TEST_F(TerminalPanelTest, HeaderByLocation)
{
    TerminalPanelController panel(servicesFor(m_defaults, m_home.path()));
    // A child widget reports itself visible only while its parent is shown, so without this the
    // visibility checks for the checkbox would fail.
    panel.show();
    QList<std::pair<bool, bool>> answers;
    panel.onSSHChoice = [&answers](bool openSSH, bool remember) { answers.append({openSSH, remember}); };

    // The three escaped bytes are an em dash in UTF-8.
    EXPECT_EQ(panel.titleLabel()->text(), QString::fromUtf8("Terminal \xe2\x80\x94 Local"));
    EXPECT_FALSE(panel.openSSHButton()->isVisible());

    panel.setLocation({TerminalPanelController::Location::Kind::offerSSH, "h:2222"});
    EXPECT_EQ(panel.titleLabel()->text(), "This pane is on h:2222. Open an SSH session in the terminal?");
    EXPECT_EQ(panel.titleLabel()->toolTip(), panel.titleLabel()->text());
    EXPECT_TRUE(panel.rememberCheckbox()->isVisible());
    panel.rememberCheckbox()->setChecked(true);
    panel.openSSHButton()->click();
    // Offering the same host again has to clear the tick, or the "remember" of the previous answer
    // would carry over to the next one.
    panel.setLocation({TerminalPanelController::Location::Kind::offerSSH, "h:2222"});
    EXPECT_FALSE(panel.rememberCheckbox()->isChecked());
    panel.stayLocalButton()->click();

    panel.setLocation({TerminalPanelController::Location::Kind::ssh, "h"});
    EXPECT_EQ(panel.titleLabel()->text(), QString::fromUtf8("Terminal \xe2\x80\x94 SSH: h"));
    EXPECT_EQ(panel.stayLocalButton()->text(), "Use Local Shell");
    EXPECT_FALSE(panel.rememberCheckbox()->isVisible());
    panel.stayLocalButton()->click();

    panel.setLocation({TerminalPanelController::Location::Kind::declinedSSH, "h"});
    EXPECT_EQ(panel.titleLabel()->text(), QString::fromUtf8("Terminal \xe2\x80\x94 Local (pane is on h)"));
    EXPECT_EQ(panel.openSSHButton()->text(), "Open SSH to h");
    panel.openSSHButton()->click();
    // Each pair is {open SSH, remember}. Only the first click had the box ticked; the next two
    // both chose the local shell, and the last opened SSH after it had been declined.
    EXPECT_EQ(answers, (QList<std::pair<bool, bool>>{{true, true}, {false, false}, {false, false}, {true, false}}));

    // Without a colour no border is drawn, even though a width of 3 is passed.
    panel.setKeyboardFocusHighlight(std::nullopt, 3);
    EXPECT_EQ(panel.focusBorderWidth(), 0);
    panel.setKeyboardFocusHighlight(QColor(Qt::red), 3);
    EXPECT_EQ(panel.focusBorderWidth(), 3);
}

// Sync counts as on while nothing is stored. A click writes the setting and posts once; a change
// made through the static setter has to reach the button as well.
TEST_F(TerminalPanelTest, SyncToggleReadsAndWritesTheSetting)
{
    TerminalPanelController panel(servicesFor(m_defaults, m_home.path()));
    EXPECT_TRUE(panel.toggleSyncButton()->isChecked());
    int posts = 0;
    NotificationToken token = NotificationCenter::defaultCenter().addObserver(
        TerminalPanelController::pathSyncDidChange, nullptr, [&posts](const Notification&) { ++posts; });
    panel.toggleSyncButton()->click();
    EXPECT_EQ(m_defaults.boolValue(TerminalPanelController::pathSyncDefaultsKey), false);
    EXPECT_EQ(posts, 1);
    TerminalPanelController::setPathSyncEnabled(m_defaults, true);
    EXPECT_TRUE(panel.toggleSyncButton()->isChecked());
    // A string is not a boolean, so it does not turn sync off and the answer is the default, on.
    m_defaults.set(TerminalPanelController::pathSyncDefaultsKey, "no");
    EXPECT_TRUE(TerminalPanelController::isPathSyncEnabled(m_defaults));
}

class TerminalWindowTest : public test::PaneFixture
{
protected:
    // The caller owns the window. As a local of the test body it is destroyed before the fixture's
    // activity manager, which the window's services refer to.
    std::unique_ptr<MainWindow> openWindow()
    {
        auto window = std::make_unique<MainWindow>(windowServices(ThemeManager::shared(), m_activities));
        window->resize(1000, 700);
        showListed(*window);
        return window;
    }

    test::ScopedHome m_home;
    ActivityManager m_activities{m_clock};
};

// Follows one terminal through showing, dragging, hiding and showing again. Heights and visibility
// are checked in the defaults as well as on screen, since both have to be remembered.
TEST_F(TerminalWindowTest, HeightDragLimitsAndKeyboard)
{
    auto window = openWindow();
    DualPaneViewController& body = window->dualPaneController();
    EXPECT_FALSE(body.isTerminalVisible());
    body.toggleTerminal();
    ASSERT_TRUE(body.isTerminalVisible());
    EXPECT_EQ(body.terminalHeight(), 200);
    EXPECT_EQ(m_defaults.boolValue("terminalVisible"), true);
    // Focus arrives through the event loop, so it is polled for. Opening by toggle moves it into
    // the terminal, and closing by toggle gives it back to the file list.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return qobject_cast<TerminalView*>(QApplication::focusWidget()) != nullptr; }, kWait));

    body.dragTerminalHandle(50);
    EXPECT_EQ(body.terminalHeight(), 250);
    EXPECT_EQ(m_defaults.doubleValue("terminalHeight"), 250);
    // 250 - 1000 is far below zero and stops at the minimum of 100. The drag the other way stops
    // where 200 pixels of the body are left for the panes.
    body.dragTerminalHandle(-1000);
    EXPECT_EQ(body.terminalHeight(), 100);
    body.dragTerminalHandle(5000);
    EXPECT_EQ(body.terminalHeight(), body.height() - 200);

    // Lands on 180 whatever the window height: from 450 the drag is -270. A value that is neither
    // the default nor a limit shows below that the height was remembered.
    body.dragTerminalHandle(-(body.terminalHeight() - 180));
    body.toggleTerminal();
    EXPECT_FALSE(body.isTerminalVisible());
    EXPECT_EQ(m_defaults.boolValue("terminalVisible"), false);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return qobject_cast<FileTableView*>(QApplication::focusWidget()) != nullptr; }, kWait));
    body.showTerminal(false);
    EXPECT_EQ(body.terminalHeight(), 180);
    // The slot holds the drag handle as well as the terminal, so it is taller by the handle's
    // height.
    EXPECT_EQ(body.terminalSlot()->height(), 180 + TerminalResizeHandle::height);
    body.focusTerminal();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return qobject_cast<TerminalView*>(QApplication::focusWidget()) != nullptr; }, kWait));
}

TEST_F(TerminalWindowTest, ActivePaneAndShownShellFollowEachOther)
{
    // The shell and /proc report resolved paths. If the temporary folder were reached through a
    // symbolic link, comparing with the unresolved path would fail.
    const QString home = QFileInfo(m_home.path()).canonicalFilePath();
    // Both names contain spaces, so each direction also depends on the path being quoted or
    // decoded correctly.
    const QString there = home + "/shell went here";
    const QString other = home + "/pane went here";
    ASSERT_TRUE(QDir().mkpath(there));
    ASSERT_TRUE(QDir().mkpath(other));
    auto window = openWindow();
    DualPaneViewController& body = window->dualPaneController();
    body.showTerminal(false);
    TerminalSession& session = body.terminalPanel().activeSession()->session();
    QStringList reports;
    QObject::connect(&session, &TerminalSession::shellDirectoryReported,
                     [&](const QString& path) { reports.append(path); });
    // The first report shows that the shell is up and announcing its folder, which the steps below
    // depend on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.isEmpty(); }, kWait)) << screenText(session).toStdString();

    // The quotes hold the spaces together, "--" ends the options and the carriage return stands
    // for the Enter key.
    session.sendToProcess("cd -- '" + there.toUtf8() + "'\r");
    ASSERT_TRUE(QTest::qWaitFor([&] { return body.activePaneManager().currentPath() == there; }, kWait))
        << screenText(session).toStdString();

    const qint64 pid = session.processId();
    auto navigating = body.activePaneManager().navigate(other);
    // On Linux this link names the process's current folder, so the check asks the kernel and not
    // the text on the screen.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).symLinkTarget() == other; }, kWait))
        << screenText(session).toStdString();
    // The shell's report of the typed cd is its echo: the pane stays.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.contains(other); }, kWait));
    EXPECT_EQ(body.activePaneManager().currentPath(), other);
}

// The entry stays until the ended process has been reaped, so this is true only after its parent
// has collected it.
bool processIsGone(qint64 pid)
{
    return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

// Gives an empty string when the link cannot be read, for instance once the process has ended, so
// a poll comparing it with a real folder just keeps waiting.
QString workingFolderOf(qint64 pid)
{
    return QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).symLinkTarget();
}

// Adds a second tab, switches back and closes it, watching which session the panel shows and which
// processes live. Switching tabs only hides a shell; closing the tab ends it.
TEST_F(TerminalWindowTest, EachTabHasItsOwnShellInItsFolderThatEndsWithTheTab)
{
    const QString home = QFileInfo(m_home.path()).canonicalFilePath();
    const QString folder = home + "/second tab";
    ASSERT_TRUE(QDir().mkpath(folder));
    auto window = openWindow();
    DualPaneViewController& body = window->dualPaneController();
    PaneManager& pane = body.leftPaneManager();
    body.showTerminal(false);
    TerminalPanelController& panel = body.terminalPanel();
    TerminalViewController* first = panel.activeSession();
    EXPECT_TRUE(panel.activeSessionKey().startsWith("left:"));
    // The process id names a /proc entry below, so it has to be a real one first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->session().processId() > 0; }, kWait));
    EXPECT_TRUE(QTest::qWaitFor([&] { return workingFolderOf(first->session().processId()) == home; }, kWait));

    pane.addTab(folder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.activeSession() != first; }, kWait));
    TerminalViewController* second = panel.activeSession();
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(first->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->session().processId() > 0; }, kWait));
    // Copied now because the session goes away with its tab, and the id is still needed afterwards
    // to see the process end.
    const qint64 secondShell = second->session().processId();
    EXPECT_TRUE(QTest::qWaitFor([&] { return workingFolderOf(secondShell) == folder; }, kWait));

    pane.switchTab(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.activeSession() == first; }, kWait));
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->isRunning());

    // Counted rather than written as a number, as the panel may hold sessions besides those of the
    // two tabs.
    const int sessions = panel.sessionCount();
    pane.closeTab(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.sessionCount() == sessions - 1; }, kWait));
    EXPECT_TRUE(QTest::qWaitFor([&] { return processIsGone(secondShell); }, kWait));
    EXPECT_EQ(panel.activeSession(), first);
    EXPECT_TRUE(first->isRunning());
}

// The pane moved while the terminal was hidden: showing it hands the folder
// to the tab's running shell.
TEST_F(TerminalWindowTest, ShowingTheTerminalHandsThePaneFolderToTheTabShell)
{
    const QString home = QFileInfo(m_home.path()).canonicalFilePath();
    const QString folder = home + "/moved while hidden";
    ASSERT_TRUE(QDir().mkpath(folder));
    auto window = openWindow();
    DualPaneViewController& body = window->dualPaneController();
    body.showTerminal(false);
    TerminalSession& session = body.terminalPanel().activeSession()->session();
    QStringList reports;
    QObject::connect(&session, &TerminalSession::shellDirectoryReported,
                     [&](const QString& path) { reports.append(path); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.isEmpty(); }, kWait)) << screenText(session).toStdString();
    body.hideTerminal();

    auto navigating = body.activePaneManager().navigate(folder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return body.activePaneManager().currentPath() == folder; }, kWait));
    // While the terminal is hidden the pane's move must not reach the shell, so it is still in
    // home.
    EXPECT_EQ(workingFolderOf(session.processId()), home);
    body.showTerminal(false);
    // Comparing addresses shows that the tab kept its session and was not given a new one in the
    // right folder.
    EXPECT_EQ(&body.terminalPanel().activeSession()->session(), &session);
    EXPECT_TRUE(QTest::qWaitFor([&] { return workingFolderOf(session.processId()) == folder; }, kWait))
        << screenText(session).toStdString();
}

// With a body 250 high, leaving 200 for the panes would allow a terminal of only 50. The minimum
// of 100 wins over that limit.
TEST_F(TerminalWindowTest, SmallWindowKeepsTheMinimum)
{
    auto window = openWindow();
    DualPaneViewController& body = window->dualPaneController();
    body.showTerminal(false);
    body.resize(body.width(), 250);
    body.dragTerminalHandle(10);
    EXPECT_EQ(body.terminalHeight(), 100);
}

} // namespace

}  // namespace terminalPanelTest
