// The show/hide hot key on a real X server (Xvfb with openbox): recorded in
// the General tab, grabbed on the root window, pressed through the window
// system with xdotool, and refused when another X client holds the chord.

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/admin/AdminAuditLog.h"
#include "Quillmast/model/admin/AdminModeManager.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/keyboard/GlobalHotKey.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/keyboard/UsKeyCode.h"
#include "Quillmast/model/settings/LoginItem.h"
#include "Quillmast/ui/app/AppDelegate.h"
#include "Quillmast/ui/keyboard/X11HotKeyGrabber.h"
#include "Quillmast/ui/settings/GeneralSettingsPage.h"
#include "Quillmast/ui/settings/HotKeyRecorder.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "TessalCore/runtime/IoPool.h"
#include "tests/Quillmast/admin/MemoryKeychain.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/Quillmast/settings/FakeFolderHandlerRegistry.h"
#include "tests/support/X11Display.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

// command stands for Ctrl and option for Alt here, so this is the chord xdotool sends as
// ctrl+alt+h and the record button shows as Ctrl+Alt+H.
const CustomKeyboardShortcut ctrlAltH(UsKeyCode::kH, ModifierFlags::command | ModifierFlags::option);

// Another X client that holds Ctrl+Alt+J, with and without the lock keys.
class OtherClientGrab
{
public:
    OtherClientGrab()
        : m_connection(xcb_connect(test::X11Display::shared().display().toLocal8Bit().constData(), nullptr))
    {
        // xcb_connect returns a connection object even when it fails, so the error state has to be
        // asked for. m_held is still true on this early return, which is why holds() checks the
        // connection again.
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_connection);
        // The list is allocated for the caller, or null if no key produces j. Only its first key
        // code is used.
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, 'j');
        m_keycode = codes ? codes[0] : 0;
        free(codes);
        xcb_key_symbols_free(symbols);
        const uint16_t chord = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
        // A key grab matches the modifier state exactly, so Ctrl+Alt+J with Caps Lock on is a
        // different grab from the plain one. The four masks cover neither lock, each one alone and
        // both together.
        for (int locks :
             {0, int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2), int(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2)}) {
            // The checked request waits for the server's answer, so the constructor knows on
            // return whether each grab took effect. A chord already held elsewhere comes back as
            // an error.
            xcb_generic_error_t* error = xcb_request_check(
                m_connection,
                xcb_grab_key_checked(m_connection, 0, m_root, uint16_t(chord | locks), m_keycode,
                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            // One failed grab is enough to clear the flag for good. Key code 0 means any key to
            // the X server, so such a grab could succeed without being a grab of J and must not
            // count.
            m_held = m_held && !error && m_keycode != 0;
            free(error);
        }
    }
    // The server drops a client's grabs when its connection closes, so no explicit ungrab is
    // needed.
    ~OtherClientGrab() { xcb_disconnect(m_connection); }
    bool holds() const { return !xcb_connection_has_error(m_connection) && m_held; }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    xcb_keycode_t m_keycode = 0;
    bool m_held = true;
};

// The launched application with its main window, and the General tab in a
// window of its own, on a private home, with the hot key grabbed through
// the X server.
class X11GlobalHotKeyTest : public test::PaneFixture
{
protected:
    void SetUp() override
    {
        QM_REQUIRE_X11();
        MainWindowServices windows = windowServices(m_themes, m_activities);
        // A quit question is answered with keepRunning and terminate does nothing, so neither can
        // end the test process.
        windows.askToQuit
            = [](const QuitQuestion&) -> QCoro::Task<QuitAnswer> { co_return QuitAnswer::keepRunning; };
        windows.terminate = [] {};
        windows.shortcuts = &m_shortcuts;
        MainMenuServices menus;
        menus.app.defaults = &m_defaults;
        menus.app.notifications = &m_center;
        menus.shortcuts = &m_shortcuts;
        menus.themes = &m_themes;
        // Both values are stored before the delegate launches, so the launch is one where the tour
        // has been seen and tips are off.
        m_defaults.set(AppDelegate::hasSeenAppTourKey, true);
        m_defaults.set(AppDelegate::showTipsOnLaunchKey, false);
        m_delegate = std::make_unique<AppDelegate>(windows, menus);
        m_delegate->setGlobalHotKey(&m_hotKey);
        m_delegate->applicationDidFinishLaunching();
        // The window manager activates windows in its own time, hence the long wait. If this
        // assertion fails, the test body is skipped but TearDown still runs, with m_page still
        // null.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_delegate->mainWindowController(), 30000));

        GeneralSettingsServices services;
        services.app.defaults = &m_defaults;
        services.app.notifications = &m_center;
        services.context = &m_context;
        services.hotKey = &m_hotKey;
        services.admin = &m_admin;
        services.audit = &m_audit;
        services.loginItem = &m_loginItem;
        services.folderHandlers = &m_folderHandlers;
        services.reveal = [](const QString&) {};
        services.openFolder = [](const QString&) {};
        services.beep = [] {};
        m_page = std::make_unique<GeneralSettingsPage>(services);
        m_page->resize(760, 500);
        m_page->show();
        // The page is activated after the main window so that it has the keyboard focus when a
        // test begins. The recorder gets xdotool's keys only through that focus.
        m_page->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_page.get(), 30000));
    }

    void TearDown() override
    {
        // The page was given a pointer to the hot key, so it goes first. The chord is then given
        // up while the grabber and the delegate still exist.
        m_page.reset();
        m_hotKey.unregister();
        // The page's reads of the login item and folder handler end before they go.
        ioPool()->waitForDone();
    }

    // The press goes through the X server, so grabs apply to it as to a real key. Success says
    // nothing about Qt having handled the event yet, so callers wait for the effect. A failed
    // assertion leaves only this function, not the calling test.
    static void key(const QString& chord)
    {
        ASSERT_TRUE(test::X11Display::shared().run(QStringLiteral("xdotool"), {QStringLiteral("key"), chord}))
            << chord.toStdString();
    }

    HotKeyRecorder& recorder() const { return *m_page->hotKeyRecorder(); }
    bool mainWindowShown() const { return m_delegate->mainWindowController()->isVisible(); }

    // Members are destroyed in reverse order, so the page and the delegate, declared last, go
    // before the services they point to. The hot key likewise goes before its grabber.
    test::ScopedHome m_home;
    ThemeManager m_themes{m_defaults, m_center};
    ActivityManager m_activities{m_clock};
    KeyboardShortcutSettings m_shortcuts{m_defaults, m_center};
    X11HotKeyGrabber m_grabber;
    GlobalHotKey m_hotKey{m_defaults, &m_grabber};
    test::ScriptedPrompter m_prompter;
    WindowContext m_context{.prompter = &m_prompter};
    test::MemoryKeychain m_keychain;
    AdminAuditLog m_audit{m_dir(QStringLiteral("admin.log")), m_keychain};
    AdminModeManager m_admin{
        {{&m_defaults, &m_center},
         &m_audit,
         {m_dir(QStringLiteral("none.sock")), m_dir(QStringLiteral("pkexec")),
          QStringLiteral("/usr/libexec/quillmast/quillmast-helper"), QStringLiteral("/usr/bin/quillmast")}}};
    LoginItem m_loginItem{m_dir(QStringLiteral("autostart")), QStringLiteral("/usr/bin/quillmast")};
    test::FakeFolderHandlerRegistry m_folderHandlers;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<GeneralSettingsPage> m_page;
};

TEST_F(X11GlobalHotKeyTest, ARecordedChordIsGrabbedAndEachPressHidesOrShowsTheApplication)
{
    ASSERT_TRUE(m_grabber.isAvailable());
    recorder().recordButton()->click();
    // No chord is grabbed yet, so this press reaches the focused page as an ordinary key and is
    // recorded.
    key(QStringLiteral("ctrl+alt+h"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !recorder().isRecording(); }, 30000));
    EXPECT_EQ(m_hotKey.shortcut(), ctrlAltH);
    ASSERT_TRUE(m_hotKey.isRegistered());
    EXPECT_EQ(recorder().recordButton()->text(), "Ctrl+Alt+H");

    // The key now reaches the application from the root window.
    key(QStringLiteral("ctrl+alt+h"));
    // Both windows have to disappear, because the hot key hides the whole application and not just
    // the active window.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !mainWindowShown() && !m_page->isVisible(); }, 30000));
    key(QStringLiteral("ctrl+alt+h"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return mainWindowShown() && m_page->isVisible(); }, 30000));
    // With Num Lock on the chord still works.
    key(QStringLiteral("Num_Lock"));
    // A window can be visible before the window manager has made it active, so the next press
    // waits for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_delegate->mainWindowController(), 30000));
    key(QStringLiteral("ctrl+alt+h"));
    // The result is kept instead of asserted at once, so that Num Lock is switched back even when
    // the wait fails. The lock state belongs to the X server and would otherwise carry over into
    // later tests.
    const bool hidWithNumLock = QTest::qWaitFor([this] { return !mainWindowShown(); }, 30000);
    key(QStringLiteral("Num_Lock"));
    EXPECT_TRUE(hidWithNumLock);
}

TEST_F(X11GlobalHotKeyTest, EscapeOrClosingWhileRecordingGrabsThePreviousChordAgain)
{
    m_hotKey.setShortcut(ctrlAltH);
    ASSERT_TRUE(m_hotKey.isRegistered());
    recorder().recordButton()->click();
    // Recording gives up the grab, as otherwise the server would deliver the old chord to the grab
    // and it could not be recorded again.
    EXPECT_FALSE(m_hotKey.isRegistered());
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !recorder().isRecording(); }, 30000));
    EXPECT_TRUE(m_hotKey.isRegistered());
    EXPECT_EQ(m_hotKey.shortcut(), ctrlAltH);

    recorder().recordButton()->click();
    m_page->close();
    // There is no wait here: close() must have ended the recording and taken the grab back by the
    // time it returns.
    EXPECT_FALSE(recorder().isRecording());
    EXPECT_TRUE(m_hotKey.isRegistered());
    // The chord works again from the root window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_delegate->mainWindowController(), 30000));
    key(QStringLiteral("ctrl+alt+h"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !mainWindowShown(); }, 30000));
}

TEST_F(X11GlobalHotKeyTest, AChordAnotherClientHoldsIsRefusedWithTheMessageAndNotStored)
{
    // The grab is taken before recording starts and lasts to the end of the test, so the chord
    // stays unavailable throughout.
    OtherClientGrab other;
    ASSERT_TRUE(other.holds());
    // The question and its answer are queued before the key press that raises it.
    m_prompter.expect(QStringLiteral("Ctrl+Alt+J is already in use"), AlertAnswer::button(0));
    recorder().recordButton()->click();
    // The other client takes the key at the X server, so it comes to the
    // recorder the way a press in its own window would.
    QTest::keyClick(m_page.get(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_prompter.isDone(); }, 30000));
    EXPECT_EQ(m_prompter.asked().at(0).informativeText,
              "Another app already uses this shortcut. Choose a different one.");
    // The refused chord leaves no trace: nothing is stored, nothing is grabbed, and the button
    // returns to its text for no shortcut.
    EXPECT_FALSE(m_defaults.contains(GlobalHotKey::shortcutKey));
    EXPECT_FALSE(m_hotKey.isRegistered());
    EXPECT_EQ(recorder().recordButton()->text(), "Record Shortcut");
}

}  // namespace
