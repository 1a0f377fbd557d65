/*
 * Creates, places and raises the tool windows of one main window. Openers registered with the
 * entry points lead to the same show methods that can be called directly. Each window is held by a
 * QPointer, which turns null when the window is deleted, so a show method can tell whether to make
 * a new one.
 */
#include "Quillmast/ui/tools/ToolWindows.h"

#include "Quillmast/model/processes/ProcessMonitorManager.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "Quillmast/ui/tools/BatchRenamePanel.h"
#include "Quillmast/ui/tools/DiskUsageAnalyzerPanel.h"
#include "Quillmast/ui/tools/ProcessViewerPanel.h"
#include "TessalCore/platform/AppPaths.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

void centre(QWidget* window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The window needs its size by now. On an area of 1920 by 1040 at the origin, an 800 by 600
    // window goes to (559, 219).
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

}  // namespace

ToolWindows::ToolWindows(DualPaneController& panes, UserPrompter& prompter, QWidget* window, QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_prompter(prompter)
    , m_window(window)
{
}

ToolWindows::~ToolWindows()
{
    // These two are made without a parent, so nothing else owns them. The batch rename panel is
    // given m_window instead.
    delete m_processViewer.data();
    delete m_diskUsage.data();
}

ProcessViewerPanel* ToolWindows::processViewer() const
{
    return m_processViewer;
}

DiskUsageAnalyzerPanel* ToolWindows::diskUsageAnalyzer() const
{
    return m_diskUsage;
}

BatchRenamePanel* ToolWindows::batchRenamePanel() const
{
    return m_batchRename;
}

void ToolWindows::addOpenersTo(ToolEntryPoints& entries)
{
    entries.setOpener(CommandId::showProcessViewer,
                      [this](const ToolRequest&, ToolReporter) { showProcessViewer(); });
    entries.setOpener(CommandId::showDiskUsageAnalyzer,
                      [this](const ToolRequest& request, ToolReporter report) {
                          // An empty folder list gives an empty string here, which leads to the
                          // home folder.
                          showDiskUsageAnalyzer(request.folders.value(0), std::move(report));
                      });
}

void ToolWindows::showProcessViewer()
{
    if (!m_processViewer) {
        m_processViewer = new ProcessViewerPanel(ProcessMonitorManager::shared(), m_prompter);
        centre(m_processViewer);
    }
    m_processViewer->bringToFront();
}

void ToolWindows::showDiskUsageAnalyzer(const QString& folder, ToolReporter report)
{
    if (!m_diskUsage) {
        m_diskUsage = new DiskUsageAnalyzerPanel;
        centre(m_diskUsage);
    }
    const bool local = m_panes.activePaneIsLocal() && !folder.isEmpty();
    // Replaced at every show, so a reused window reports its navigation to the latest requester
    // and not to the first one.
    m_diskUsage->setOnNavigate([report = std::move(report)](const QString& path) { report({path}); });
    m_diskUsage->analyze(local ? folder : AppPaths::homeDir());
    m_diskUsage->show();
    m_diskUsage->raise();
    m_diskUsage->activateWindow();
}

void ToolWindows::showBatchRename(const QList<FileItem>& items,
                                  std::function<void(BatchRenameEntry::Plan)> onRename)
{
    if (m_batchRename)
        m_batchRename->close();
    m_batchRename = new BatchRenamePanel(items, std::move(onRename), m_window);
    centre(m_batchRename);
    m_batchRename->show();
    m_batchRename->raise();
    m_batchRename->activateWindow();
}
