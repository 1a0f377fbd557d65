// The main-window part of the pane fixture.

#include "tests/Quillmast/pane/PaneFixture.h"

#include "Quillmast/model/columns/ColumnConfiguration.h"
#include "Quillmast/model/foldersize/FolderSizeCache.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "tests/Quillmast/opening/RecordingDesktopOpener.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace test {

MainWindowServices PaneFixture::windowServices(ThemeManager& themes, ActivityManager& activities)
{
    MainWindowServices services;
    services.panes = this->services();
    services.paneViews.app.defaults = &m_defaults;
    services.paneViews.app.notifications = &m_center;
    services.paneViews.columns = &ColumnConfiguration::shared();
    services.paneViews.app.folderSizes = &FolderSizeCache::shared();
    services.paneViews.themes = &themes;
    services.paneViews.app.clock = &m_clock;
    services.activities = &activities;
    services.undo = m_windowUndo.get();
    // Windows under test hand no file to a real application.
    static RecordingDesktopOpener desktop;
    services.desktop = &desktop;
    services.tempRoot = [this] { return m_dir.path(); };
    // The sidebar lists the home folder's own folders, no store of the process
    // and no drive of the machine.
    SidebarSources sidebar;
    sidebar.homePath = QDir::homePath();
    sidebar.exists = [](const QString& path) { return QFileInfo::exists(path); };
    sidebar.devices = [] { return SidebarDeviceRows(); };
    services.sidebarSources = sidebar;
    return services;
}

void PaneFixture::showListed(MainWindow& window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    QCoro::waitFor(window.dualPaneController().controller().loadListings());
    QCoreApplication::processEvents();
}

}  // namespace test
