#pragma once

#include "Quillmast/model/tour/AppTour.h"
#include "Quillmast/ui/menu/MainMenu.h"
#include "Quillmast/ui/window/MainWindow.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

class GlobalHotKey;
class ModalWindowCloser;
class PluginManager;
class SecurityScopedBookmarkManager;
class TipOfTheDayWindow;
class MountManager;
struct LaunchRequest;

// The application's own object for the whole run: it starts the application
// in a fixed order, answers what other launches and the desktop ask of it
// (open links and folders, show the window again, quit) and finds the main
// window that menu commands and requests act on. GUI thread only.
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    static inline const QString showTipsOnLaunchKey = QStringLiteral("showTipsOnLaunch");
    static inline const QString& hasSeenAppTourKey = AppTour::hasSeenAppTourKey;

    explicit AppDelegate(MainWindowServices windowServices = MainWindowServices::shared(),
                         MainMenuServices menuServices = MainMenuServices::shared(),
                         std::shared_ptr<MountManager> mountManager = nullptr, QObject* parent = nullptr);
    // Closes the main windows it made and writes the settings still unwritten.
    ~AppDelegate() override;

    // --- launch ---
    // Runs the launch sequence once; later calls do nothing.
    void applicationDidFinishLaunching();
    // The names of the launch steps that ran, in order. A conditional step
    // ("pendingFolder", "tipOfTheDay") appears only when it had work.
    // "keptRemoteEdits" looks for edits an earlier run did not send and
    // offers them back without holding up the launch; "settingsTrouble"
    // tells of a damaged settings file and of saves that fail.
    const QStringList& launchSteps() const { return m_launchSteps; }

    // --- state ---
    // The main window made at launch; null before, and once it was closed.
    MainWindow* mainWindowController() const { return m_mainWindowController; }
    // A folder asked for before the launch made its window; opened by the launch.
    const std::optional<QString>& pendingOpenFolder() const { return m_pendingOpenFolder; }
    // The main window that commands and requests act on: the active one,
    // else the one active last, else the first shown, else the launch's
    // window while it is only hidden. Never a closed window; null when none.
    MainWindow* frontmostMainWindow() const;

    // --- application events ---
    // What the program was started with, or what a later launch handed over.
    void open(const LaunchRequest& request);
    // A later launch: its arguments, or with none, the wish to see the window.
    void receiveLaunch(const QStringList& arguments);
    // Each link that names an existing folder opens it in the frontmost
    // window's active pane; the window stays where it is. Others are logged
    // and dropped.
    void openLinks(const QList<QUrl>& links);
    // The first path that is a folder opens in the frontmost window's active
    // pane, which comes forward; the rest are ignored.
    void openFolders(const QStringList& paths);
    // Shows the frontmost main window, making one when there is none.
    void showMainWindow();
    // Quits once the running operations may stop: at once when none runs.
    void requestQuit();
    // The menu bar's actions, made by the launch; null before.
    MainMenu* mainMenu() const { return m_mainMenu; }
    // Shows the one Tip of the Day window of the run, making it the first time.
    void showTips();
    TipOfTheDayWindow* tipsWindow() const { return m_tipsWindow; }
    // The plug-ins the launch discovers and activates; the shared manager
    // unless set before the launch.
    void setPluginManager(PluginManager* manager) { m_pluginManager = manager; }
    // The show/hide hot key the launch registers; the shared one, grabbing
    // through the X server, unless set before the launch.
    void setGlobalHotKey(GlobalHotKey* hotKey) { m_globalHotKey = hotKey; }
    // The hot key's press: brings the application forward when no main
    // window shows or it is not the active application, else hides its
    // windows, which the next press shows again.
    void toggleFromGlobalHotKey();

private:
    // --- the launch steps, in their order ---
    void installAlertLetterKeys();
    void startDebugOverlayIfEnabled();
    void startBackgroundCleanup();
    void restoreFolderAccess();
    void configureMountManager();
    void openMainWindow();
    void setupMainMenu();
    void registerGlobalHotKey();
    void installCloseModalMonitor();
    void observeSidebarSettingsRequests();
    void openPendingFolder();
    void offerKeptRemoteEdits();
    void tellSettingsTrouble();
    void tellInterruptedWork();
    void scheduleTipOfTheDay();
    void activateEnabledPlugins();
    void step(const QString& name) { m_launchSteps.append(name); }

    SecurityScopedBookmarkManager& folderAccess() const;
    MainWindow* makeMainWindow();
    void openNewMainWindow();
    static void bringForward(MainWindow* window);
    void noteActiveWindow(QWidget* now);
    QCoro::Task<> openExistingFolders(QStringList candidates, bool firstOnly, bool bringToFront);
    QCoro::Task<> showFolder(QString folder, bool bringToFront);
    QCoro::Task<> showLocalFile(QString path);
    void terminate();

    MainWindowServices m_services;
    MainMenuServices m_menuServices;
    // What the launch installs for the share providers; the application's
    // own manager when null.
    std::shared_ptr<MountManager> m_mountManager;
    UserDefaults& m_defaults;
    bool m_hasLaunched = false;
    QStringList m_launchSteps;
    QPointer<MainWindow> m_mainWindowController;
    std::optional<QString> m_pendingOpenFolder;
    MainMenu* m_mainMenu = nullptr;
    ModalWindowCloser* m_closeModalMonitor = nullptr;
    PluginManager* m_pluginManager = nullptr;
    GlobalHotKey* m_globalHotKey = nullptr;
    // The windows the hot key hid, shown again by its next press.
    QList<QPointer<QWidget>> m_hiddenByHotKey;
    // Made by the first showTips, kept for the run.
    TipOfTheDayWindow* m_tipsWindow = nullptr;
    // Main windows by their last activation, most recent first.
    QList<QPointer<MainWindow>> m_recentWindows;
    // The windows this object made, closed with it.
    QList<QPointer<MainWindow>> m_ownWindows;
};
