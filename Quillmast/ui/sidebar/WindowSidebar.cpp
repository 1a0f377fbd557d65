#include "Quillmast/ui/sidebar/WindowSidebar.h"

#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/sidebar/RecentFolderRecorder.h"
#include "Quillmast/model/sidebar/SidebarConfiguration.h"
#include "Quillmast/model/sidebar/SidebarModel.h"
#include "Quillmast/ui/pane/TagDots.h"
#include "Quillmast/ui/sidebar/SidebarView.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/model/tags/FinderTags.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QPointer>

namespace {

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

}  // namespace

WindowSidebar::WindowSidebar(DualPaneViewController& view, WindowSidebarServices services, QObject* parent)
    : QObject(parent)
    , m_body(view)
{
    NotificationCenter& notifications
        = services.notifications ? *services.notifications : NotificationCenter::defaultCenter();
    SidebarConfiguration& configuration
        = services.configuration ? *services.configuration : SidebarConfiguration::shared();
    KeyboardShortcutSettings& shortcuts
        = services.shortcuts ? *services.shortcuts : KeyboardShortcutSettings::shared();
    if (!services.routing.makeLocalProvider)
        services.routing.makeLocalProvider = [] { return std::make_shared<LocalProvider>(QStringLiteral("/")); };
    m_model = new SidebarModel(withDefaults(std::move(services.sources)), configuration, *services.defaults,
                               notifications, this);
    m_router = new SidebarRouter(view.controller(), std::move(services.routing), this);
    m_model->setDelegate(m_router, m_router);
    m_view = new SidebarView(*m_model, shortcuts);
    view.setSidebar(m_view);
    const QPointer<SidebarModel> model(m_model);
    for (PaneManager* pane : {&view.leftPaneManager(), &view.rightPaneManager()}) {
        new RecentFolderRecorder(
            *pane,
            [model](const QString& folder) {
                if (model)
                    model->addRecentFolder(folder);
            },
            this);
    }
}

void WindowSidebar::registerOn(CommandRegistry& registry)
{
    registry.add(CommandId::toggleSidebar, [this](const CommandContext&) { m_body.toggleSidebar(); });
    registry.add(CommandId::focusSidebar, [this](const CommandContext&) { m_body.focusSidebar(); });
}
