/*
 * Takes the application delegate through launch, links, quitting, mounts and keychain work, with a
 * private home folder and private settings. A test makes a delegate, calls
 * applicationDidFinishLaunching, lets the panes settle and then sends requests such as openLinks
 * or requestQuit. Work goes on in the event loop and in the I/O pool, so results are awaited with
 * eventually or by draining the pool. Fixtures for mounts and saved connections replace the
 * service they examine, and launchSteps tells which steps ran and in what order.
 */
#include "Quillmast/ui/app/AppDelegate.h"

#include "Quillmast/model/access/SecurityScopedBookmarkManager.h"
#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/app/InstanceServer.h"
#include "Quillmast/model/app/SingleInstance.h"
#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/mounts/MountManager.h"
#include "Quillmast/model/platform/Keychain.h"
#include "Quillmast/model/plugins/PluginManager.h"
#include "Quillmast/model/sidebar/SidebarActions.h"
#include "Quillmast/model/sidebar/SidebarModel.h"
#include "Quillmast/ui/alerts/AlertDialog.h"
#include "Quillmast/ui/menu/MainMenu.h"
#include "Quillmast/ui/settings/SettingsWindow.h"
#include "Quillmast/ui/sidebar/WindowSidebar.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/mount/MountManagerBridge.h"
#include "TessalCore/mount/SMBProvider.h"
#include "TessalCore/runtime/IoPool.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/mounts/FakeGio.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/Quillmast/ui/ShownWindow.h"
#include "tests/support/SecretServicePeer.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <future>
#include <typeinfo>

namespace {

// Runs the event loop until the condition holds, or returns false after five seconds. The
// condition is called again and again, so it must have no side effects.
bool eventually(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 5000);
}

QUrl linkTo(const QString& folder)
{
    // The folder is percent-encoded, slashes included, so that a character such as & or # in a
    // name cannot end the query value: "/tmp/a" becomes "%2Ftmp%2Fa".
    return QUrl(QStringLiteral("quillmast://open?path=")
                + QString::fromLatin1(QUrl::toPercentEncoding(folder)));
}

// A keychain with no Secret Service behind it: the launch never reaches
// the session bus of the machine the tests run on.
class UnreachableKeychain : public Keychain
{
public:
    // All three operations fail with an exception and not with an empty result or false, so
    // callers meet a keyring out of reach and not a missing item.
    std::optional<QByteArray> password(const QString& service, const QString& account) const override
    {
        throw KeychainException(service, account, QStringLiteral("No Secret Service is running"));
    }
    void setPassword(const QString& service, const QString& account, const QString&,
                     const QByteArray&) override
    {
        throw KeychainException(service, account, QStringLiteral("No Secret Service is running"));
    }
    bool removePassword(const QString& service, const QString& account) override
    {
        throw KeychainException(service, account, QStringLiteral("No Secret Service is running"));
    }
};

// The steps expected of each launch, in order, up to the point where launches differ. Tests append
// "tipOfTheDay" or "pendingFolder" when one is due and then "plugins", which comes last.
const QStringList kStepsBeforeTips = {
    "alertLetterKeys", "debugOverlay",    "backgroundCleanup", "folderAccess",      "mountManager",
    "mainWindow",      "mainMenu",        "globalHotKey",      "closeModalMonitor", "sidebarSettingsObserver",
    "keptRemoteEdits", "settingsTrouble", "interruptedWork"};

// A delegate over private defaults, notifications and activities, in a
// private home holding the folders "a" and "b" and the file "f.txt".
class AppDelegateTest : public test::PaneFixture
{
protected:
    // Fills the home folder before a delegate exists, so the panes' first listing finds the
    // entries. Opening the file for writing is enough to create it.
    AppDelegateTest()
    {
        QDir home(m_home.path());
        home.mkpath("a");
        home.mkpath("b");
        QFile file(home.filePath("f.txt"));
        file.open(QIODevice::WriteOnly);
    }

    // The launch's work in the background uses this fixture's keychain store.
    ~AppDelegateTest() override { ioPool()->waitForDone(); }

    // Adds test hooks to the base fixture's services. A quit question is recorded and answered
    // from m_answer, and terminating just adds to a counter. The lambdas hold this, so a delegate
    // made from these services must not outlive the fixture.
    MainWindowServices windowServices()
    {
        MainWindowServices services = PaneFixture::windowServices(ThemeManager::shared(), m_activities);
        // The answer is read when the question is asked, so a test can set m_answer after the
        // delegate is built. The coroutine does not suspend, which lets a test check the outcome
        // right after requestQuit.
        services.askToQuit = [this](const QuitQuestion& question) -> QCoro::Task<QuitAnswer> {
            m_questions.append(question.message);
            co_return m_answer;
        };
        services.terminate = [this] { ++m_terminated; };
        // The pointer is taken at this moment, so a fixture that replaces the store must do it
        // before it makes a delegate.
        services.panes.connections = m_launchConnections.get();
        return services;
    }

    MainMenuServices menuServices()
    {
        MainMenuServices services;
        services.app.defaults = &m_defaults;
        services.app.notifications = &m_center;
        services.shortcuts = &KeyboardShortcutSettings::shared();
        services.themes = &ThemeManager::shared();
        return services;
    }

    std::unique_ptr<AppDelegate> makeDelegate()
    {
        return std::make_unique<AppDelegate>(windowServices(), menuServices());
    }

    // Launches a delegate and returns once both panes are listed. makeDelegate is not virtual:
    // from a derived fixture that declares its own, this still calls the one above.
    std::unique_ptr<AppDelegate> launchedDelegate()
    {
        auto delegate = makeDelegate();
        delegate->applicationDidFinishLaunching();
        settle(*delegate->mainWindowController());
        return delegate;
    }

    // Waits until both panes listed their first folder.
    static void settle(MainWindow& window)
    {
        // Waits for the listings and then runs the events they queued, so that a test sees the
        // window after those updates.
        QCoro::waitFor(window.dualPaneController().controller().loadListings());
        QCoreApplication::processEvents();
    }

    static PaneManager& activePane(const MainWindow& window)
    {
        return window.dualPaneController().activePaneManager();
    }

    QString folder(const QString& name) const { return QDir(m_home.path()).filePath(name); }

    test::ScopedHome m_home;
    // Declared before the store below, which is built over it and so has to be destroyed first.
    UnreachableKeychain m_unreachable;
    // The saved connections the launch relabels.
    std::unique_ptr<KeychainConnectionStore> m_launchConnections
        = std::make_unique<KeychainConnectionStore>(m_unreachable, m_defaults, m_clock);
    ActivityManager m_activities{m_clock};
    QuitAnswer m_answer = QuitAnswer::keepRunning;
    QStringList m_questions;
    int m_terminated = 0;
};

// --- plug-ins ---

TEST_F(AppDelegateTest, TheLaunchRunsAnEnabledPluginOnceItsPermissionsAreAllowed)
{
    test::TempDir folders;
    folders.file(
        "Plugins/hello/manifest.json",
        R"({"name":"Hello","id":"test.hello","version":"1.0.0","main":"main.js","permissions":["fileSystem.read"]})");
    folders.file("Plugins/hello/main.js",
                 R"(exports.activate = (c) => { console.log("hello from " + c.pluginId); };)");
    // The plug-in is enabled before the launch, but its permissions are not yet granted, so the
    // launch has to ask. The prompter presses the first button, which allows them.
    m_defaults.set(PluginManager::enabledPluginsKey, QStringList{"test.hello"});
    PluginManager plugins({&m_defaults, &m_unreachable, folders("Plugins"), {}});
    test::ScriptedPrompter prompter;
    prompter.expect(QStringLiteral("Allow \u201CHello\u201D to run with these permissions?"),
                    AlertAnswer::button(0));
    MainWindowServices services = windowServices();
    services.context.prompter = &prompter;
    AppDelegate delegate(services, menuServices());
    delegate.setPluginManager(&plugins);
    // Capturing starts before the launch because the script's console.log line is expected on
    // standard output.
    testing::internal::CaptureStdout();
    delegate.applicationDidFinishLaunching();
    // The outcome is kept in a variable so that capturing ends before a check can report a
    // failure.
    const bool active = eventually([&] {
        const auto record = plugins.plugin("test.hello");
        return record && record->state == PluginState::active;
    });
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(active);
    EXPECT_NE(out.find("[Plugin] hello from test.hello\n"), std::string::npos);
    EXPECT_TRUE(delegate.launchSteps().contains("plugins"));
}

// --- the launch order ---

struct TipsCase
{
    const char* name;
    // An empty value leaves the key out of the settings, so the case tests what an absent key
    // means.
    std::optional<bool> showTipsOnLaunch;
    std::optional<bool> hasSeenAppTour;
    bool tipDue;
};

class AppDelegateLaunchTest : public AppDelegateTest, public ::testing::WithParamInterface<TipsCase>
{
};

// Compares the recorded steps with the common list, plus the tip when one is due, plus the
// plug-ins. The settings are written before the delegate is made, so the launch finds them in
// place.
TEST_P(AppDelegateLaunchTest, RunsTheStepsInTheirFixedOrderOnce)
{
    const TipsCase& tips = GetParam();
    if (tips.showTipsOnLaunch)
        m_defaults.set(AppDelegate::showTipsOnLaunchKey, *tips.showTipsOnLaunch);
    if (tips.hasSeenAppTour)
        m_defaults.set(AppDelegate::hasSeenAppTourKey, *tips.hasSeenAppTour);
    auto launching = makeDelegate();
    AppDelegate& delegate = *launching;
    // No window exists until the launch builds it.
    EXPECT_EQ(delegate.mainWindowController(), nullptr);

    delegate.applicationDidFinishLaunching();
    QStringList expected = kStepsBeforeTips;
    if (tips.tipDue)
        expected.append("tipOfTheDay");
    expected.append("plugins");
    EXPECT_EQ(delegate.launchSteps(), expected);
    ASSERT_NE(delegate.mainWindowController(), nullptr);
    EXPECT_TRUE(delegate.mainWindowController()->isVisible());
    ASSERT_NE(delegate.mainMenu(), nullptr);
    EXPECT_FALSE(delegate.mainWindowController()->menuBar()->actions().isEmpty());

    // A second call must change nothing: the recorded steps neither repeat nor grow.
    delegate.applicationDidFinishLaunching();
    EXPECT_EQ(delegate.launchSteps(), expected);
}

// A tip is due when the tour has been seen and tips are not switched off. The two keys differ when
// absent: a missing tips key counts as on, while a missing tour key counts as not seen, so a first
// start shows no tip.
INSTANTIATE_TEST_SUITE_P(Tips, AppDelegateLaunchTest,
                         ::testing::Values(TipsCase{"firstStart", std::nullopt, std::nullopt, false},
                                           TipsCase{"absentMeansOn", std::nullopt, true, true},
                                           TipsCase{"tipsOn", true, true, true},
                                           TipsCase{"tipsOff", false, true, false},
                                           TipsCase{"tourNotSeen", true, false, false}),
                         [](const ::testing::TestParamInfo<TipsCase>& info) { return info.param.name; });

// The window, once shown, tells the user of a settings file set aside.
TEST_F(AppDelegateTest, ADamagedSettingsFileIsToldInTheWindowOnceItShows)
{
    test::TempDir dir;
    // The text stops in the middle of an object, so it cannot be parsed as JSON.
    const QString path = dir.file("defaults.json", "{\"theme\": {\"type\":");
    // Declared before the delegate, so these settings outlive the windows that use them.
    UserDefaults damaged(path, std::chrono::hours(24));
    MainWindowServices services = windowServices();
    services.panes.app.defaults = &damaged;
    AppDelegate delegate(services, menuServices());
    delegate.applicationDidFinishLaunching();

    AlertDialog* dialog = test::shownWindow<AlertDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), delegate.mainWindowController());
    // The message must name the new place of the file, which is the old path with ".corrupt"
    // added.
    const QString told = "The settings file was damaged and is set aside as " + path
        + ".corrupt. Settings start from their defaults.";
    QStringList texts;
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(told)) << texts.join(" | ").toStdString();
    // Ends the open dialog before the delegate and its window go.
    dialog->reject();
}

// --- links and folders ---

TEST_F(AppDelegateTest, ALinkBeforeTheWindowExistsOpensOnceItDoes)
{
    auto launching = makeDelegate();
    AppDelegate& delegate = *launching;
    // Of several links before the launch, the last one wins.
    delegate.openLinks({linkTo(folder("a")), linkTo(folder("b"))});
    // Links are worked through in the background, so the folder is awaited. It has to be pending
    // before the launch starts, or the launch would find nothing to open.
    ASSERT_TRUE(eventually([&] { return delegate.pendingOpenFolder() == folder("b"); }));

    delegate.applicationDidFinishLaunching();
    // No tour key is set, so no tip is due; the step for the pending folder stands between the
    // common steps and the plug-ins.
    QStringList expected = kStepsBeforeTips;
    expected << "pendingFolder"
             << "plugins";
    EXPECT_EQ(delegate.launchSteps(), expected);
    // The launch takes the folder out, so it is not left to be opened a second time.
    EXPECT_EQ(delegate.pendingOpenFolder(), std::nullopt);
    MainWindow& window = *delegate.mainWindowController();
    EXPECT_TRUE(eventually([&] { return activePane(window).currentPath() == folder("b"); }));
}

TEST_F(AppDelegateTest, ALinkFromAnotherLaunchReachesTheActivePane)
{
    test::TempDir runtime;
    const QString socketPath = runtime("instance.socket");
    // The first claim on the socket becomes the server and stands for the running application.
    SingleInstance::Claim first = SingleInstance::claim(socketPath, {});
    ASSERT_TRUE(first.server);
    auto delegate = launchedDelegate();
    // The test makes this connection itself, so that arguments reaching the server arrive at the
    // delegate as another launch.
    QObject::connect(first.server.get(), &InstanceServer::argumentsReceived, delegate.get(),
                     &AppDelegate::receiveLaunch);
    MainWindow& window = *delegate->mainWindowController();
    // The right pane is made active, and both panes are checked at the end, to show that the link
    // goes to the active one and leaves the other at home.
    window.dualPaneController().activatePane(PaneSide::right);

    const QStringList arguments = {linkTo(folder("a")).toString(QUrl::FullyEncoded)};
    // The second claim runs on a worker thread, so this thread's event loop stays free to serve
    // the socket. Both values are captured by copy for that thread.
    auto secondLaunch = QtConcurrent::run(
        [socketPath, arguments] { return SingleInstance::claim(socketPath, arguments).role; });
    ASSERT_TRUE(eventually([&] { return secondLaunch.isFinished(); }));
    EXPECT_EQ(secondLaunch.result(), SingleInstance::Role::handedOver);
    EXPECT_TRUE(eventually(
        [&] { return window.dualPaneController().rightPaneManager().currentPath() == folder("a"); }));
    EXPECT_EQ(window.dualPaneController().leftPaneManager().currentPath(), m_home.path());
}

TEST_F(AppDelegateTest, LinksThatNameNoFolderChangeNothing)
{
    auto delegate = launchedDelegate();
    MainWindow& window = *delegate->mainWindowController();
    // Four links must be passed over: one to a file, one to a missing folder, one with a relative
    // path and one with another scheme.
    delegate->openLinks({linkTo(folder("f.txt")), linkTo(folder("missing")), QUrl("quillmast://open?path=a"),
                         QUrl("https://open?path=/tmp"), linkTo(folder("b"))});
    // The valid link comes last, so once it is shown the others were passed over.
    ASSERT_TRUE(eventually([&] { return activePane(window).currentPath() == folder("b"); }));
    // The two entries are the home folder and "b"; a wrongly followed link would have added a
    // third.
    EXPECT_EQ(activePane(window).historyStack().size(), 2);
}

TEST_F(AppDelegateTest, ALinkWithDotsReachesThePaneResolved)
{
    QDir(m_home.path()).mkpath("a/inner");
    QDir(m_home.path()).mkpath("a/b");
    // The link "l" in the home folder points to "a/inner", so its own place and its target have
    // different parents.
    ASSERT_TRUE(QFile::link(folder("a/inner"), folder("l")));
    auto delegate = launchedDelegate();
    PaneManager& pane = activePane(*delegate->mainWindowController());
    // The home path is resolved first, because the expected paths are compared with resolved ones
    // and the temporary folder may itself lie behind a link.
    const QString home = QDir(m_home.path()).canonicalPath();

    // The prefix decodes to "/../..", and ".." at the root stays at the root. What remains is home
    // + "/a/../b", which comes to home + "/b".
    delegate->openLinks({QUrl(QStringLiteral("quillmast://open?path=%2F..%2F..") + home + "/a/../b")});
    ASSERT_TRUE(eventually([&] { return pane.currentPath() == home + "/b"; }));
    // The kernel takes ".." after a link from where the link points.
    delegate->openLinks({linkTo(folder("l") + "/../b")});
    // The target of "l" is "a/inner", whose parent is "a", so "l/../b" is "a/b". Merely cutting
    // "l/.." out of the text would give "b" in the home folder, which exists too and would be the
    // wrong one.
    ASSERT_TRUE(eventually([&] { return pane.currentPath() == home + "/a/b"; }));
    // The history holds the resolved path and not the link's own text.
    EXPECT_EQ(pane.historyStack().constLast(), home + "/a/b");
}

TEST_F(AppDelegateTest, ALinkSwitchesAPaneOnAServerToTheLocalDiskFirst)
{
    auto delegate = launchedDelegate();
    PaneManager& pane = activePane(*delegate->mainWindowController());
    auto remote = std::make_shared<test::FakeListingProvider>();
    remote->setFolder("/data", test::FakeFolder{});
    // Puts the pane on the fake server, which accounts for the one listing counted at the end.
    QCoro::waitFor(pane.switchProvider(remote, "/data", std::nullopt, true));
    ASSERT_EQ(pane.provider(), remote);

    delegate->openLinks({linkTo(folder("a"))});
    ASSERT_TRUE(eventually([&] { return pane.currentPath() == folder("a"); }));
    // typeid on a reference gives the object's real type, so a class derived from LocalProvider
    // would not pass.
    const TessalProvider& shown = *pane.provider();
    EXPECT_EQ(typeid(shown), typeid(LocalProvider));
    // Leaving the server must disconnect it, and must do so once.
    EXPECT_EQ(remote->disconnectCount(), 1);
    EXPECT_EQ(remote->listingCount(), 1);  // the local path never reached the server
}

TEST_F(AppDelegateTest, OpenedFoldersTakeTheFirstFolderAmongThePaths)
{
    auto delegate = launchedDelegate();
    MainWindow& window = *delegate->mainWindowController();
    // The first path is a file and the second does not exist, so "b" is the first folder. "a"
    // comes after it and must be ignored.
    delegate->openFolders({folder("f.txt"), folder("missing"), folder("b"), folder("a")});
    ASSERT_TRUE(eventually([&] { return activePane(window).currentPath() == folder("b"); }));
    // Runs the events still queued, so that a late move on to "a" would show in the check below.
    QCoreApplication::processEvents();
    EXPECT_EQ(activePane(window).currentPath(), folder("b"));
}

TEST_F(AppDelegateTest, RequestsActOnTheFrontmostWindowAndNeverOnAClosedOne)
{
    auto delegate = launchedDelegate();
    // A QPointer turns null when the window is deleted, which the wait after close() relies on.
    QPointer<MainWindow> first = delegate->mainWindowController();
    auto second = std::make_unique<MainWindow>(windowServices());
    second->show();
    settle(*second);
    QApplication::setActiveWindow(second.get());
    // The delegate and the menu must agree on the window, or a menu command would act on a
    // different one than a link.
    EXPECT_EQ(delegate->frontmostMainWindow(), second.get());
    EXPECT_EQ(delegate->mainMenu()->targetWindow(), second.get());

    delegate->openLinks({linkTo(folder("a"))});
    ASSERT_TRUE(eventually([&] { return activePane(*second).currentPath() == folder("a"); }));
    EXPECT_EQ(activePane(*first).currentPath(), m_home.path());

    // A closed launch window is gone; the one left takes the next link.
    QApplication::setActiveWindow(first);
    EXPECT_EQ(delegate->frontmostMainWindow(), first.data());
    // The setting that keeps the application running is not set here, so closing destroys the
    // window instead of hiding it as in the next test.
    first->close();
    ASSERT_TRUE(eventually([&] { return first.isNull(); }));
    // The delegate forgets the launch window but still finds the second one, which it did not
    // make.
    EXPECT_EQ(delegate->mainWindowController(), nullptr);
    EXPECT_EQ(delegate->frontmostMainWindow(), second.get());
    delegate->openLinks({linkTo(folder("b"))});
    EXPECT_TRUE(eventually([&] { return activePane(*second).currentPath() == folder("b"); }));
}

TEST_F(AppDelegateTest, ALaunchWithoutArgumentsShowsTheHiddenWindowAgain)
{
    // With this setting, closing hides the launch window and keeps the object, so the delegate
    // still counts it as frontmost.
    m_defaults.set(MainWindow::keepRunningWhenWindowClosedKey, true);
    auto delegate = launchedDelegate();
    MainWindow* window = delegate->mainWindowController();
    window->close();
    ASSERT_FALSE(window->isVisible());
    EXPECT_EQ(delegate->frontmostMainWindow(), window);

    // An empty list stands for a launch without arguments. It must bring back the same window and
    // not build a new one.
    delegate->receiveLaunch({});
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(delegate->mainWindowController(), window);
}

// --- quitting ---

struct QuitCase
{
    const char* name;
    bool operationRunning;
    QuitAnswer answer;
    // How many times askToQuit is expected to be called; at most one question belongs to one
    // request.
    int questions;
    bool terminates;
};

class AppDelegateQuitTest : public AppDelegateTest, public ::testing::WithParamInterface<QuitCase>
{
};

TEST_P(AppDelegateQuitTest, AsksOnlyWhileOperationsRun)
{
    const QuitCase& quit = GetParam();
    auto delegate = launchedDelegate();
    // The activity is started and never finished, so it is still running when the quit is
    // requested.
    if (quit.operationRunning)
        m_activities.startActivity("Copying", "/a", std::nullopt, 1, 10);
    m_answer = quit.answer;

    delegate->requestQuit();
    // Nothing to wait for: with nothing running the quit is immediate.
    EXPECT_EQ(m_terminated, quit.terminates ? 1 : 0);
    EXPECT_EQ(m_questions.size(), quit.questions);
}

// The first case also has keepRunning as its answer and yet terminates, because with nothing
// running the question is not asked and the answer is not read.
INSTANTIATE_TEST_SUITE_P(Quit, AppDelegateQuitTest,
                         ::testing::Values(QuitCase{"nothingRunning", false, QuitAnswer::keepRunning, 0,
                                                    true},
                                           QuitCase{"keepRunning", true, QuitAnswer::keepRunning, 1, false},
                                           QuitCase{"quitAndStop", true, QuitAnswer::quitAndStop, 1, true}),
                         [](const ::testing::TestParamInfo<QuitCase>& info) { return info.param.name; });

// --- Ctrl+W and modal windows ---

TEST_F(AppDelegateTest, TheLaunchLetsCtrlWCloseAModalDialog)
{
    auto delegate = launchedDelegate();
    QDialog dialog(delegate->mainWindowController());
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.open();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    // The chord sent here is Ctrl+Shift+W. A plain QDialog does not close on it by itself, so the
    // closing comes from what the launch has set up.
    QTest::keyClick(&dialog, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(dialog.isVisible());
    // The dialog must end as if cancelled, so its caller does not take the key for consent.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// --- the settings at the end ---

// Settings set just before the end are in the file however long the writer
// would have waited: when the application is about to quit, and as the
// delegate goes with its windows.
class AppDelegateEndTest : public AppDelegateTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(AppDelegateEndTest, WritesTheSettingsStillUnwritten)
{
    // With a delay of 24 hours the writer's own timer cannot fire during the test, so the value
    // can reach the file only if the ending forces the write.
    UserDefaults defaults(m_dir(QStringLiteral("end.json")), std::chrono::hours(24));
    MainWindowServices services = windowServices();
    services.panes.app.defaults = &defaults;
    // The delegate is never launched, so both endings have to write the settings without the
    // launch steps having run.
    auto delegate = std::make_unique<AppDelegate>(services, menuServices());
    defaults.set(QStringLiteral("setAtTheEnd"), true);

    // aboutToQuit is a private signal and cannot be emitted from here, so it is invoked by name
    // while the delegate is alive. The other case destroys the delegate instead.
    if (GetParam() == std::string("aboutToQuit"))
        QMetaObject::invokeMethod(qApp, "aboutToQuit");
    else
        delegate.reset();
    // The settings object is still alive at this point, so its destructor cannot be what wrote the
    // file.
    QFile file(defaults.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("setAtTheEnd"));
}

INSTANTIATE_TEST_SUITE_P(End, AppDelegateEndTest, ::testing::Values("aboutToQuit", "destroyed"),
                         [](const auto& info) { return std::string(info.param); });

// --- the mount manager ---

// Notes what the bridge holds when the first event reaches a main window,
// which is while the window builds its children, before the launch has it.
class FirstWindowEventWatch : public QObject
{
public:
    explicit FirstWindowEventWatch(const AppDelegate& delegate)
        : m_delegate(delegate)
    {
        // A filter on the application sees events before their receivers do, so the watch needs no
        // pointer to a window that does not exist yet.
        qApp->installEventFilter(this);
    }
    // The filter is removed before the watch goes, while its members can still be used.
    ~FirstWindowEventWatch() override { qApp->removeEventFilter(this); }

    bool seen() const { return m_seen; }
    const std::shared_ptr<MountManagerProtocol>& bridged() const { return m_bridged; }
    bool launchHadAWindow() const { return m_launchHadAWindow; }

protected:
    bool eventFilter(QObject* watched, QEvent*) override
    {
        // Only the first event to a main window counts; later ones must not overwrite what was
        // noted, since by then the launch may have moved on.
        if (!m_seen && qobject_cast<MainWindow*>(watched)) {
            m_seen = true;
            m_bridged = MountManagerBridge::shared();
            m_launchHadAWindow = m_delegate.mainWindowController() != nullptr;
        }
        // The watch only looks: false lets the event go on to its receiver.
        return false;
    }

private:
    const AppDelegate& m_delegate;
    bool m_seen = false;
    bool m_launchHadAWindow = false;
    std::shared_ptr<MountManagerProtocol> m_bridged;
};

// A launch whose manager runs a fake gio and reads a mount table in which
// the system mounted //fileserver/data.
class AppDelegateMountTest : public AppDelegateTest
{
protected:
    AppDelegateMountTest()
    {
        // The mount point is a real folder, and its path is written into the table below.
        const QString systemMount = m_dir.mkdir(QStringLiteral("system-share"));
        MountManager::Services services;
        services.gio = m_gio.program();
        // Two entries in the form of Linux's mountinfo: the root on ext4, and a cifs mount of
        // //fileserver/data at the folder made above. The second is the share the manager should
        // adopt instead of mounting it again.
        services.mountInfoPath
            = m_dir.file(QStringLiteral("mountinfo"),
                         "22 1 0:21 / / rw - ext4 /dev/sda1 rw\n36 22 0:50 / "
                             + QFile::encodeName(systemMount) + " rw - cifs //fileserver/data rw,vers=3.0\n");
        services.recordPath = m_dir(QStringLiteral("mounted-shares.json"));
        m_manager = std::make_shared<MountManager>(services);
    }
    // The bridge is shared by the whole process, so the manager found at the start is put back.
    // Otherwise the next test would meet this fixture's manager.
    ~AppDelegateMountTest() override { MountManagerBridge::configure(m_installed); }

    // Hides the base fixture's version in order to pass the manager. The tests here call it and
    // launch by themselves, because launchedDelegate would use the version without it.
    std::unique_ptr<AppDelegate> makeDelegate()
    {
        return std::make_unique<AppDelegate>(windowServices(), menuServices(), m_manager);
    }

    static std::unique_ptr<SMBProvider> share(const QString& host, const QString& name)
    {
        return std::make_unique<SMBProvider>(
            SMBConnectionConfig{host, name, QStringLiteral("ann"), QStringLiteral("pw-7Qx"), std::nullopt,
                                false, false, SMBConnectionConfig::SMBEncryption::none, std::nullopt});
    }

    // Picks the unmounts out of the recorded runs: one with the arguments "mount", "-u" and an
    // address contributes that address, and other runs are skipped.
    QStringList unmountsRun() const
    {
        QStringList addresses;
        for (const test::GioRun& run : m_gio.runs()) {
            if (run.arguments.mid(0, 2) == QStringList{"mount", "-u"})
                addresses << run.arguments.mid(2).join(QLatin1Char(' '));
        }
        return addresses;
    }

    // Read while the fixture is built, before a launch puts another manager into the bridge.
    const std::shared_ptr<MountManagerProtocol> m_installed = MountManagerBridge::shared();
    test::FakeGio m_gio;
    std::shared_ptr<MountManager> m_manager;
};

TEST_F(AppDelegateMountTest, TheBridgeHoldsTheManagerBeforeTheMainWindowIsBuilt)
{
    const std::unique_ptr<AppDelegate> delegate = makeDelegate();
    // Installed after the delegate is made and before the launch, so that the window's first event
    // is not missed.
    FirstWindowEventWatch watch(*delegate);

    delegate->applicationDidFinishLaunching();

    // Asserted first, because launchHadAWindow is false as well when no event was seen, and that
    // check would then prove nothing.
    ASSERT_TRUE(watch.seen());
    EXPECT_FALSE(watch.launchHadAWindow());
    EXPECT_EQ(watch.bridged(), m_manager);
    EXPECT_EQ(MountManagerBridge::shared(), m_manager);
}

TEST_F(AppDelegateMountTest, QuittingUnmountsTheShareItMountedAndLeavesTheAdoptedOne)
{
    const std::unique_ptr<AppDelegate> delegate = makeDelegate();
    delegate->applicationDidFinishLaunching();
    const std::unique_ptr<SMBProvider> own = share(QStringLiteral("nas"), QStringLiteral("media"));
    // The names differ in case from the //fileserver/data of the mount table and must still match
    // it.
    const std::unique_ptr<SMBProvider> adopted = share(QStringLiteral("FileServer"), QStringLiteral("Data"));
    own->connect();
    adopted->connect();
    // The manager knows both shares now: one it mounted through gio, and one it found already
    // mounted.
    ASSERT_EQ(m_manager->allMounts().size(), 2);
    // The first run is the mount of the "nas" share. Its last argument is the address that the
    // unmount has to repeat.
    const QStringList mounted = m_gio.runs().first().arguments;
    ASSERT_EQ(mounted.first(), QStringLiteral("mount"));
    // Nothing has been unmounted so far, so an unmount seen later comes from the quit.
    EXPECT_TRUE(unmountsRun().isEmpty());

    QMetaObject::invokeMethod(qApp, "aboutToQuit");

    // Exactly one unmount is expected. The share the system had mounted stays, since it was there
    // before the launch.
    EXPECT_EQ(unmountsRun(), QStringList{mounted.last()});
    EXPECT_TRUE(mounted.last().contains(QStringLiteral("nas/media"))) << mounted.last().toStdString();
    // The manager lets go of both entries, although it unmounted just one of them.
    EXPECT_TRUE(m_manager->allMounts().isEmpty());
}

// --- folder access ---

TEST_F(AppDelegateTest, TheLaunchRestoresFolderAccessAndQuittingStopsIt)
{
    QStringList lines;
    // Messages go into a list, which lets the test check the exact text of the failure.
    SecurityScopedBookmarkManager folderAccess(m_defaults,
                                               [&lines](const QString& line) { lines.append(line); });
    ASSERT_TRUE(folderAccess.createBookmark(folder("a")));
    ASSERT_TRUE(folderAccess.createBookmark(folder("b")));
    // Gone from home, but kept elsewhere: a folder the launch makes at home
    // cannot take over its inode number.
    const test::TempDir elsewhere;
    // The folder is moved after its bookmark was made and before the launch, so the launch meets a
    // bookmark that no longer resolves.
    ASSERT_TRUE(QDir().rename(folder("b"), elsewhere("b")));
    MainMenuServices services = menuServices();
    services.folderAccess = &folderAccess;
    AppDelegate delegate(windowServices(), services);

    delegate.applicationDidFinishLaunching();

    // Access is restored in the background. One folder may be ready while the other is still being
    // tried, so the pool is drained as well before the results are compared.
    ASSERT_TRUE(eventually([&] { return !folderAccess.accessedURLs().isEmpty(); }));
    ioPool()->waitForDone();
    // The folder that is still there is accessed. The moved one is neither accessed nor kept as a
    // bookmark, and it leaves one line of explanation.
    EXPECT_EQ(folderAccess.accessedURLs(), QSet<QString>{folder("a")});
    EXPECT_EQ(folderAccess.allBookmarkedPaths(), QStringList{folder("a")});
    EXPECT_EQ(lines,
              QStringList{"Failed to resolve bookmark for " + folder("b") + ": No such file or directory"});

    QMetaObject::invokeMethod(qApp, "aboutToQuit");

    // Quitting ends the access but keeps the bookmark, so a later launch can restore it.
    EXPECT_TRUE(folderAccess.accessedURLs().isEmpty());
    EXPECT_TRUE(folderAccess.hasBookmark(folder("a")));
}

// --- the keychain labels ---

// The launch over the private keyring, which holds saved connections whose
// items still carry the labels an older version gave them.
class AppDelegateKeychainTest : public AppDelegateTest
{
protected:
    // The setting that records a finished labelling. It stays unset when the keyring fails, which
    // is what makes a later launch try again.
    static inline const QString labelledKey = QStringLiteral("keychainItemsLabelled");

    // Empties the keyring of this service's items and then swaps in a store over the shared
    // keychain. This happens before a delegate is made, because windowServices takes the store's
    // pointer at that moment.
    void SetUp() override
    {
        ASSERT_TRUE(peer().isRunning()) << peer().failure().toStdString();
        peer().clearItems(KeychainConnectionStore::serviceName);
        m_launchConnections
            = std::make_unique<KeychainConnectionStore>(Keychain::shared(), m_defaults, m_clock);
    }

    void TearDown() override { peer().clearItems(KeychainConnectionStore::serviceName); }

    static test::SecretServicePeer& peer() { return test::SecretServicePeer::shared(); }

    StoredCredential saveWithAnOldLabel(const QString& host)
    {
        // The keychain calls run on a thread of their own. get blocks until they have ended, so
        // the references captured by the lambda stay valid, and it passes on an exception thrown
        // there.
        return std::async(std::launch::async,
                          [&] {
                              const StoredCredential saved = m_launchConnections->saveSFTPCredential(
                                  QStringLiteral("peer"), host, 22, QStringLiteral("ann"),
                                  QStringLiteral("pw"), std::nullopt, std::nullopt, std::nullopt,
                                  std::nullopt, std::nullopt, std::nullopt, std::nullopt);
                              // A connection has an item under its own id, and there is one more
                              // item for the metadata. Both get the old label, since the launch is
                              // expected to relabel both kinds.
                              giveAnOldLabel(saved.idText());
                              giveAnOldLabel(KeychainConnectionStore::metadataKey);
                              return saved;
                          })
            .get();
    }

    static void giveAnOldLabel(const QString& account)
    {
        Keychain& keychain = Keychain::shared();
        const QString service = KeychainConnectionStore::serviceName;
        // The secret is read and stored again under the same account, so nothing but the label
        // changes. The item must exist, because the result of the read is dereferenced.
        keychain.setPassword(service, account, QStringLiteral("old label"),
                             *keychain.password(service, account));
    }

    // A launch of its own, until its work in the background has ended too.
    std::unique_ptr<AppDelegate> launchAndSettle()
    {
        auto delegate = launchedDelegate();
        // The labelling is part of the work in the pool, so labels read before this point could
        // still be the old ones.
        ioPool()->waitForDone();
        return delegate;
    }

    QHash<QString, QString> labels() { return peer().labels(KeychainConnectionStore::serviceName); }
};

TEST_F(AppDelegateKeychainTest, TheFirstLaunchLabelsTheSavedConnectionsAndTheNextLeavesThemAlone)
{
    const StoredCredential first = saveWithAnOldLabel(QStringLiteral("one.example"));
    const StoredCredential second = saveWithAnOldLabel(QStringLiteral("two.example"));
    ASSERT_FALSE(m_defaults.boolValue(labelledKey));

    // The returned delegate is dropped at the end of this statement, so the first launch is over
    // before the labels are read.
    launchAndSettle();

    EXPECT_EQ(m_defaults.boolValue(labelledKey), true);
    const QHash<QString, QString> labelled = labels();
    // The label is made of the user, the host and the port that saveWithAnOldLabel stored: "ann",
    // "one.example" and 22.
    EXPECT_EQ(labelled.value(first.idText()), QStringLiteral("Quillmast: ann@one.example:22"));
    EXPECT_EQ(labelled.value(second.idText()), QStringLiteral("Quillmast: ann@two.example:22"));
    EXPECT_EQ(labelled.value(KeychainConnectionStore::metadataKey),
              QStringLiteral("Quillmast: saved connections"));
    // Two connections and one metadata item shared by them make three, so the relabelling left no
    // duplicates behind.
    EXPECT_EQ(labelled.size(), 3);

    // One label is set back while the setting already says that the work is done. If the next
    // launch labelled again, this one would change, so its staying old shows that the launch
    // skipped the work.
    std::async(std::launch::async, [&] { giveAnOldLabel(first.idText()); }).get();
    launchAndSettle();
    EXPECT_EQ(labels().value(first.idText()), QStringLiteral("old label"));
    EXPECT_EQ(labels().value(second.idText()), QStringLiteral("Quillmast: ann@two.example:22"));
}

TEST_F(AppDelegateKeychainTest, AKeyringThatFailsDoesNotHoldUpTheLaunchAndALaterLaunchLabels)
{
    const StoredCredential saved = saveWithAnOldLabel(QStringLiteral("one.example"));
    // The keyring stops after the connection has been saved, so there is an item waiting for its
    // label.
    peer().stopKeyring();

    // This delegate is kept, because its steps and its window are checked while the keyring is
    // still down.
    const std::unique_ptr<AppDelegate> delegate = launchAndSettle();
    EXPECT_EQ(delegate->launchSteps().last(), QStringLiteral("plugins"));
    EXPECT_TRUE(delegate->mainWindowController()->isVisible());
    // The failure must leave the setting unset, or no later launch would try again.
    EXPECT_FALSE(m_defaults.boolValue(labelledKey));

    // The item saved before the stop must still be there after the restart, since the last check
    // reads its label.
    peer().startKeyring();
    ASSERT_TRUE(peer().failure().isEmpty()) << peer().failure().toStdString();
    launchAndSettle();
    EXPECT_EQ(m_defaults.boolValue(labelledKey), true);
    EXPECT_EQ(labels().value(saved.idText()), QStringLiteral("Quillmast: ann@one.example:22"));
}

}  // namespace

namespace {

TEST_F(AppDelegateTest, CustomizeSidebarInAHeadingsMenuOpensSettingsOnTheSidebarTab)
{
    auto delegate = launchedDelegate();
    MainWindow& window = *delegate->mainWindowController();
    SidebarModel& model = window.sidebar().model();
    // The first row at the top level is a section heading, which the next line confirms before its
    // menu is asked for.
    const QModelIndex heading = model.index(0, 0);
    ASSERT_TRUE(model.sectionAt(heading));
    const QList<SidebarMenuEntry> menu = window.sidebar().actions().menuFor(heading);
    ASSERT_FALSE(menu.isEmpty());
    EXPECT_EQ(menu.last().title, QStringLiteral("Customize Sidebar\u2026"));
    // The last entry is performed as a coroutine, and waiting for it makes sure that the settings
    // are open before they are looked up.
    QCoro::waitFor(window.sidebar().actions().perform(menu.last()));
    // The request starts in the window's sidebar, while the settings window is held by the
    // delegate's menu, so this also shows that the launch connected the two.
    SettingsWindow* settings = delegate->mainMenu()->settingsWindow();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    // The visible window is not enough: it must have opened on the sidebar tab and not on some
    // other one.
    EXPECT_EQ(settings->currentTabIdentifier(), QStringLiteral("sidebar"));
}

}  // namespace
