#pragma once

#include "Quillmast/model/commands/WindowPart.h"
#include "Quillmast/model/tools/ToolEntryPoints.h"
#include "Quillmast/ui/workspaces/WorkspacePanelController.h"

#include <QObject>
#include <QPointer>

#include <functional>

class DualPaneController;
class PaneConnector;
class WorkspaceSaving;

// The main window's side of the workspaces: Window > Workspaces... opens a
// new panel centred on the window (closing the one before), the panel's
// save requests are answered from the two panes, and an opened workspace
// restores the left pane, then the right one, through the pane connector.
// GUI thread.
class WorkspacesUI : public QObject, public WindowPart
{
    Q_OBJECT

public:
    // The connector is asked for when a workspace opens: the window makes it later.
    using ConnectorSource = std::function<PaneConnector*()>;

    WorkspacesUI(DualPaneController& panes, WorkspacePanelController::Services services,
                 ConnectorSource connector, QWidget* window, QObject* parent = nullptr);

    // The opener of Workspaces...
    void addOpenersTo(ToolEntryPoints& entries) override;

    void showWorkspaces();
    // The panel of the last Workspaces... while it is open.
    WorkspacePanelController* workspacePanelController() const { return m_panel; }

private:
    void restore(const Workspace& workspace);

    WorkspacePanelController::Services m_services;
    ConnectorSource m_connector;
    QPointer<QWidget> m_window;
    QPointer<WorkspacePanelController> m_panel;
};
