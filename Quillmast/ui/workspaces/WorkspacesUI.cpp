/*
 * Connects the workspaces panel to the rest of the window: a tool command opens it, and the
 * workspace it returns goes to the pane connector.
 */
#include "Quillmast/ui/workspaces/WorkspacesUI.h"

#include "Quillmast/model/connect/PaneConnector.h"
#include "Quillmast/model/connect/Workspace.h"
#include "Quillmast/model/window/WorkspaceSaving.h"

#include <QWidget>

WorkspacesUI::WorkspacesUI(DualPaneController& panes, WorkspacePanelController::Services services,
                           ConnectorSource connector, QWidget* window, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_connector(std::move(connector))
    , m_window(window)
{
    // Not stored, because the parent passed last owns it and deletes it along with this object.
    new WorkspaceSaving(panes, services.store, services.notifications, services.prompter, window, this);
}

void WorkspacesUI::addOpenersTo(ToolEntryPoints& entries)
{
    entries.setOpener(CommandId::showWorkspaces,
                      [this](const ToolRequest&, ToolReporter) { showWorkspaces(); });
}

void WorkspacesUI::showWorkspaces()
{
    if (m_panel)
        m_panel->close();
    // The panel belongs to the window, not to this object, so its callback checks that this object
    // still exists.
    QPointer<WorkspacesUI> self(this);
    m_panel = new WorkspacePanelController(
        m_services,
        [self](const Workspace& workspace) {
            if (self)
                self->restore(workspace);
        },
        m_window);
    m_panel->showRelativeTo(m_window);
}

void WorkspacesUI::restore(const Workspace& workspace)
{
    // The connector is fetched anew for each restore; if there is none, nothing happens.
    if (PaneConnector* connector = m_connector())
        connector->restoreWorkspace(workspace);
}
