/*
 * Connects one main window's panes to the file viewer and to Quick Look. The constructor fills in
 * defaults for the viewer and the beep, builds both command objects, and registerOn binds them to
 * their command ids. A Quick Look request travels from the command through the preview manager's
 * signal to the window, which is created on demand.
 */
#include "Quillmast/ui/viewer/ViewerCommands.h"

#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/viewer/FileViewing.h"
#include "Quillmast/model/viewer/QuickLookCommand.h"
#include "Quillmast/model/viewer/QuickLookPreviewManager.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/viewer/FileViewerManager.h"
#include "Quillmast/ui/viewer/QuickLookWindow.h"
#include "Quillmast/ui/window/DualPaneViewController.h"

#include <QApplication>

ViewerCommands::ViewerCommands(DualPaneViewController& view, Services services, QObject* parent)
    : QObject(parent)
    , m_view(view)
    , m_previews(new QuickLookPreviewManager({}, this))
{
    FileViewerManager* viewer = services.viewer ? services.viewer : &FileViewerManager::shared();
    UserPrompter* prompter = services.opening.context->prompter;
    m_viewing = new FileViewing(
        services.opening, [viewer, prompter](const QString& path) { viewer->viewFile(path, *prompter); },
        this);
    QuickLookCommand::Services quickLook;
    quickLook.opening = services.opening;
    quickLook.manager = m_previews;
    quickLook.beep = services.beep ? services.beep : [] { QApplication::beep(); };
    quickLook.schedule = services.schedule;
    // Looked up at each call, so the answer is the file view the pane shows at that moment. Any
    // pane other than the left one counts as the right.
    quickLook.sourceViewOf = [&view](PaneManager& pane) -> QObject* {
        PaneViewController& controller
            = &pane == &view.leftPaneManager() ? view.leftPaneController() : view.rightPaneController();
        return controller.shownFileView();
    };
    m_quickLook = new QuickLookCommand(view.controller(), std::move(quickLook), this);
    // The window appears on the first request and stays.
    connect(m_previews, &QuickLookPreviewManager::presentRequested, this, [this] {
        // An existing window answers the signal through its own connection. A new one connects
        // during this emission, too late to receive it, so the steps below do the first
        // presentation by hand.
        if (m_window)
            return;
        QuickLookWindow& window = quickLookWindow();
        window.showIndex(m_previews->currentIndex());
        window.show();
        window.raise();
        window.activateWindow();
    });
    for (PaneManager* pane : {&view.leftPaneManager(), &view.rightPaneManager()}) {
        connect(pane, &PaneManager::cursorIndexChanged, this, [this, pane] {
            // Both panes are connected, but the preview follows a cursor just while its pane is
            // the active one.
            if (pane == &m_view.activePaneManager())
                m_quickLook->followCursor();
        });
    }
}

ViewerCommands::~ViewerCommands()
{
    // The window has no parent to delete it. It must go before m_previews, a child freed later by
    // the QObject destructor, because the window's own destructor still calls the manager.
    delete m_window;
}

QuickLookWindow& ViewerCommands::quickLookWindow()
{
    if (!m_window)
        m_window = new QuickLookWindow(*m_previews);
    return *m_window;
}

void ViewerCommands::registerOn(CommandRegistry& registry)
{
    registry.add(CommandId::viewFile, [this](const CommandContext&) {
        const PaneManager& pane = m_view.activePaneManager();
        m_viewing->viewSelectedFile(pane.rows(), pane.location());
    });
    registry.add(CommandId::quickLook, [this](const CommandContext&) { m_quickLook->showQuickLook(); });
}
