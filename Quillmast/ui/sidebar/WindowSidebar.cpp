/*
 * Assembles a main window's sidebar: the sources feed the model, the model hands chosen rows to
 * the router, and the view shows the model in the window. The order of the constructor matters,
 * since each piece takes ones made before it: the device source is filled in before the sources
 * move into the model, and the menu's actions need both model and view. The device callbacks in
 * the sources and the menu hold a QPointer, because the devices object can be deleted before their
 * holder.
 */
#include "Quillmast/ui/sidebar/WindowSidebar.h"

#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/bookmarks/BookmarkManager.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/sidebar/RecentFolderRecorder.h"
#include "Quillmast/model/sidebar/SidebarActions.h"
#include "Quillmast/model/sidebar/SidebarConfiguration.h"
#include "Quillmast/model/sidebar/SidebarDevices.h"
#include "Quillmast/model/sidebar/SidebarModel.h"
#include "Quillmast/model/tags/FinderTags.h"
#include "Quillmast/ui/alerts/WidgetPrompter.h"
#include "Quillmast/ui/pane/TagDots.h"
#include "Quillmast/ui/sidebar/ConnectionDetailsPrompter.h"
#include "Quillmast/ui/sidebar/SidebarOutlineView.h"
#include "Quillmast/ui/sidebar/SidebarView.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QGuiApplication>
#include <QPointer>

namespace {

// Fills in only a missing tagColor; a given one is kept. The default goes from tag name to colour
// index to dot colour and returns "#rrggbb" text, so pure red would give "#ff0000". A name without
// an index, or an index without a dot colour, gives an empty string.
SidebarSources withDefaults(std::optional<SidebarSources> given)
{
    SidebarSources sources = given ? std::move(*given) : SidebarSources::standard();
    if (!sources.tagColor) {
        sources.tagColor = [](const QString& name) {
            const std::optional<int> index = FinderTags::colorIndex(name);
            const std::optional<QColor> color = index ? TagDots::dotColor(*index) : std::nullopt;
            return color ? color->name() : QString();
        };
    }
    return sources;
}

// Null both without a window context and with a context that has no prompter, so callers test one
// pointer for both cases.
UserPrompter* prompterOf(const WindowSidebarServices& services)
{
    return services.context ? services.context->prompter : nullptr;
}

}  // namespace

WindowSidebar::WindowSidebar(DualPaneViewController& view, WindowSidebarServices services, QObject* parent)
    : QObject(parent)
    , m_body(view)
{
    NotificationCenter& notifications = *services.app.notifications;
    SidebarConfiguration& configuration
        = services.configuration ? *services.configuration : SidebarConfiguration::shared();
    KeyboardShortcutSettings& shortcuts
        = services.shortcuts ? *services.shortcuts : KeyboardShortcutSettings::shared();
    if (!services.routing.makeLocalProvider)
        services.routing.makeLocalProvider
            = [] { return std::make_shared<LocalProvider>(QStringLiteral("/")); };
    SidebarSources sources = withDefaults(std::move(services.sources));
    // Without a prompter no devices are watched and m_devices stays null; the connections below
    // and the menu's callbacks allow for that.
    if (!sources.devices && prompterOf(services))
        watchDevices(sources, *services.app.defaults, *prompterOf(services));
    // Copied out now: the next statement moves sources into the model, and makeActions() still
    // needs the manager.
    SavedSearchManager* const savedSearches = sources.savedSearches;
    m_model
        = new SidebarModel(std::move(sources), configuration, *services.app.defaults, notifications, this);
    m_router = new SidebarRouter(view.controller(), std::move(services.routing), this);
    m_model->setDelegate(m_router, m_router);
    if (m_devices) {
        connect(m_devices, &SidebarDevices::devicesChanged, m_model, &SidebarModel::reloadDevices);
        connect(m_devices, &SidebarDevices::pathChosen, m_router, &SidebarRouter::didSelectPath);
        connect(m_devices, &SidebarDevices::volumeEjected, m_router, &SidebarRouter::didEjectVolume);
        // Coming back to the application checks the volumes again. With m_devices as the context
        // object the connection ends when it is deleted, so the captured pointer is not used after
        // that.
        connect(qApp, &QGuiApplication::applicationStateChanged, m_devices,
                [devices = m_devices](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive)
                        devices->volumesChanged();
                });
    }
    m_view = new SidebarView(*m_model, shortcuts);
    m_view->outline().setDropRules(std::make_unique<SidebarDropRules>(
        *m_model, services.bookmarks ? *services.bookmarks : BookmarkManager::shared(), prompterOf(services),
        QPointer<QObject>(&view)));
    view.setSidebar(m_view);
    makeActions(services, configuration, notifications, savedSearches);
    // The recorders are children of this object like the model, which was made first and can be
    // deleted first; a folder reported after that is dropped.
    const QPointer<SidebarModel> model(m_model);
    for (PaneManager* pane : {&view.leftPaneManager(), &view.rightPaneManager()}) {
        new RecentFolderRecorder(
            pane->location(), pane->load(),
            [model](const QString& folder) {
                if (model)
                    model->addRecentFolder(folder);
            },
            this);
    }
}

// The scans run on the I/O pool: the section fills when the first one ends.
void WindowSidebar::watchDevices(SidebarSources& sources, UserDefaults& defaults, UserPrompter& prompter)
{
    m_devices = new SidebarDevices({defaults, prompter}, this);
    const QPointer<SidebarDevices> devices(m_devices);
    // Each call takes a fresh snapshot of the items, the free space and the ejectable paths among
    // those items; once the devices object is gone it gives empty rows.
    sources.devices = [devices] {
        SidebarDeviceRows rows;
        if (!devices)
            return rows;
        rows.devices = devices->items();
        rows.freeSpace = devices->freeSpace();
        for (const SidebarItemType::Device& device : rows.devices) {
            if (devices->isEjectableVolume(device.path))
                rows.ejectable.insert(device.path);
        }
        return rows;
    };
    // Unlike the rows, the Trash path is read just once, here.
    sources.trashPath = m_devices->trashPath();
    sources.openTrash = [devices](const QString& path) {
        if (devices)
            devices->openTrash(path);
    };
    sources.eject = [devices](const QString& path) {
        if (devices)
            devices->ejectVolume(path);
    };
}

void WindowSidebar::makeActions(WindowSidebarServices& services, SidebarConfiguration& configuration,
                                NotificationCenter& notifications, SavedSearchManager* savedSearches)
{
    UserPrompter* given = prompterOf(services);
    // The menu gets the shared dialogs when the window has no prompter, whereas the devices are
    // then not watched at all.
    m_actionContext.prompter = given ? given : &WidgetPrompter::shared();
    m_actionContext.notifications = &notifications;
    ConnectionDetailsEditor& editor
        = services.detailsEditor ? *services.detailsEditor : ConnectionDetailsPrompter::shared();
    SidebarActionServices actions{configuration, m_actionContext, editor};
    actions.connections = services.connectionStore;
    actions.bookmarks = services.bookmarks;
    actions.savedSearches = savedSearches;
    actions.parentWindow = m_view;
    const QPointer<SidebarDevices> devices(m_devices);
    // m_devices may be null from the start; then no path counts as hidden, and hiding or showing
    // devices does nothing.
    actions.hiddenDevicePaths
        = [devices] { return devices ? devices->hiddenDevicePaths() : QSet<QString>(); };
    actions.hideDevice = [devices](const QString& path) {
        if (devices)
            devices->hideDevice(path);
    };
    actions.showAllDevices = [devices] {
        if (devices)
            devices->showAllDevices();
    };
    // The registry arrives with registerOn(), after construction, so it is looked up at the time
    // of the call; until then, or once the registry is gone, the call does nothing.
    actions.emptyTrash = [this] {
        if (m_registry)
            m_registry->run(CommandId::emptyTrash);
    };
    m_actions = new SidebarActions(*m_model, std::move(actions), this);
    m_view->setActions(m_actions);
}

void WindowSidebar::registerOn(CommandRegistry& registry)
{
    m_registry = &registry;
    registry.add(CommandId::toggleSidebar, [this](const CommandContext&) { m_body.toggleSidebar(); });
    registry.add(CommandId::focusSidebar, [this](const CommandContext&) { m_body.focusSidebar(); });
}
