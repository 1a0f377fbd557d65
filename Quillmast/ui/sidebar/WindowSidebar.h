#pragma once

#include "Quillmast/model/app/AppContext.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/commands/WindowPart.h"
#include "Quillmast/model/sidebar/SidebarRouter.h"
#include "Quillmast/model/sidebar/SidebarSources.h"

#include <QObject>
#include <QPointer>

class BookmarkManager;
class CommandRegistry;
class ConnectionDetailsEditor;
class KeychainConnectionStore;
class SidebarActions;
class DualPaneViewController;
class KeyboardShortcutSettings;
class NotificationCenter;
class SidebarConfiguration;
class SidebarDevices;
class SidebarModel;
class UserPrompter;
class SidebarView;
class UserDefaults;

struct WindowSidebarServices
{
    // The settings the sidebar reads and the center whose changes it follows.
    AppContext app = AppContext::shared();
    // The shared store when null.
    KeyboardShortcutSettings* shortcuts = nullptr;
    // The shared configuration when null.
    SidebarConfiguration* configuration = nullptr;
    // Where dropped folders become bookmarks, dragged ones move and the menu
    // removes them; the shared store when null.
    BookmarkManager* bookmarks = nullptr;
    // Whose prompter the Devices section explains a failed eject or an
    // unreadable Trash through; no Devices watching and the application's
    // dialogs when null.
    const WindowContext* context = nullptr;
    // The application's stores and this computer's drives when empty.
    std::optional<SidebarSources> sources;
    SidebarRouterServices routing;
    // The context menu's stores and its details dialog; the shared ones when null.
    KeychainConnectionStore* connectionStore = nullptr;
    ConnectionDetailsEditor* detailsEditor = nullptr;
};

// A main window's sidebar: its item model over the stores, the view in the
// window's sidebar place, the routing of a chosen row to the panes, the
// recent folders the panes visit, and the commands that show, hide and
// focus it.
class WindowSidebar : public QObject, public WindowPart
{
    Q_OBJECT

public:
    WindowSidebar(DualPaneViewController& view, WindowSidebarServices services, QObject* parent = nullptr);

    // Toggle Sidebar and Focus Sidebar; the context menu's Empty Trash runs
    // the registry's command.
    void registerOn(CommandRegistry& registry) override;

    SidebarModel& model() const { return *m_model; }
    SidebarView& view() const { return *m_view; }
    SidebarRouter& router() const { return *m_router; }
    SidebarActions& actions() const { return *m_actions; }
    // The drives and the Trash; null when the sources brought their own.
    SidebarDevices* devices() const { return m_devices; }

private:
    void watchDevices(SidebarSources& sources, UserDefaults& defaults, UserPrompter& prompter);
    void makeActions(WindowSidebarServices& services, SidebarConfiguration& configuration,
                     NotificationCenter& notifications, SavedSearchManager* savedSearches);

    DualPaneViewController& m_body;
    SidebarDevices* m_devices = nullptr;
    SidebarModel* m_model;
    SidebarRouter* m_router;
    SidebarView* m_view;
    // Where the sidebar's menu asks and announces.
    WindowContext m_actionContext;
    SidebarActions* m_actions = nullptr;
    QPointer<CommandRegistry> m_registry;
};
