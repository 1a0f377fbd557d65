/*
 * Holds a main window's file tools and builds its two tool windows when first asked for. Commands
 * and openers registered here lead back to the show methods, which reuse an open window or make a
 * new one parented to the main window. The weak pointers notice when a window is gone.
 */
#include "Quillmast/ui/files/PaneFileTools.h"

#include "Quillmast/model/git/GitStatusService.h"
#include "Quillmast/model/tools/ToolEntryPoints.h"
#include "Quillmast/ui/files/GitDiffCommand.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QWidget>

PaneFileTools::PaneFileTools(DualPaneController& panes, QPointer<QObject> window, UserPrompter& prompter,
                             QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_prompter(prompter)
    , m_gitDiff(new GitDiffCommand(panes, GitStatusService::shared(), window, this))
{
}

PaneFileTools::~PaneFileTools()
{
    // Both windows are parented to the main window, not to this object, so they could outlive it.
    // They hold its prompter, and the Git Status window also a callback on this object, so they
    // have to go first.
    if (m_visualDiff)
        delete m_visualDiff.data();
    if (m_gitStatus)
        delete m_gitStatus.data();
}

void PaneFileTools::registerOn(CommandRegistry& registry)
{
    m_gitDiff->registerOn(registry);
}

void PaneFileTools::addOpenersTo(ToolEntryPoints& entries)
{
    entries.setOpener(CommandId::gitPanel,
                      [this](const ToolRequest& request, ToolReporter) { showGitStatus(request.folders.first()); });
}

void PaneFileTools::showVisualDiff(const QString& left, const QString& right)
{
    // Closing the window deletes it and nulls the pointer, so the next comparison builds a fresh
    // one.
    if (!m_visualDiff) {
        auto* window = qobject_cast<QWidget*>(m_window.data());
        m_visualDiff = new VisualDiffWindow(window, &m_prompter);
        m_visualDiff->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_visualDiff->compare(left, right);
    m_visualDiff->show();
    m_visualDiff->raise();
    m_visualDiff->activateWindow();
    // No column holds the keyboard: the window's own keys work at once.
    if (QWidget* focused = m_visualDiff->focusWidget())
        focused->clearFocus();
}

void PaneFileTools::showGitStatus(const QString& folder)
{
    // Null when the main window is gone or is not a widget; the Git Status window is then shown
    // without a centre point.
    auto* window = qobject_cast<QWidget*>(m_window.data());
    if (!m_gitStatus) {
        m_gitStatus = new GitStatusWindow(GitStatusService::shared(), m_prompter,
                                          NotificationCenter::defaultCenter(), window);
        m_gitStatus->setDiffOpener([this](const QString& path) { m_gitDiff->showFileDiff(path); });
    }
    if (window) {
        const QPoint centre = window->frameGeometry().center();
        m_gitStatus->showFor(folder, &centre);
    } else {
        m_gitStatus->showFor(folder);
    }
}
