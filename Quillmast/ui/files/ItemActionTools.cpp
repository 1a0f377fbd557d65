#include "Quillmast/ui/files/ItemActionTools.h"

#include "Quillmast/model/commands/ItemActionCommands.h"
#include "Quillmast/model/platform/ExternalTerminal.h"
#include "Quillmast/model/tags/TagChangeReload.h"
#include "Quillmast/model/tags/TagCommands.h"
#include "Quillmast/ui/files/DesktopReveal.h"
#include "Quillmast/ui/tags/TagsEditorWindow.h"
#include "TessalCore/core/NotificationCenter.h"

#include <QDesktopServices>
#include <QUrl>
#include <QWidget>

ItemActionTools::ItemActionTools(DualPaneController& panes, ItemActionServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    if (!m_services.notifications)
        m_services.notifications = &NotificationCenter::defaultCenter();
    if (!m_services.reveal)
        m_services.reveal = [](const QString& path) { revealInDesktop(path); };
    QPointer<QObject> window(m_services.window.data());
    m_terminal = new ExternalTerminal({m_services.defaults, m_services.prompter, {}, {}, window}, this);
    ItemActionCommands::Services actions;
    actions.clipboard = m_services.clipboard;
    actions.reveal = m_services.reveal;
    actions.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    actions.terminal = m_terminal;
    m_actions = new ItemActionCommands(panes, std::move(actions), this);
    m_tags = new TagCommands(panes,
                             {m_services.prompter, m_services.notifications,
                              [this](const QStringList& paths) { showTagsEditor(paths); }, window},
                             this);
    new TagChangeReload(panes, *m_services.notifications, this);
}

void ItemActionTools::registerOn(CommandRegistry& registry)
{
    m_actions->registerOn(registry);
    m_tags->registerOn(registry);
}

void ItemActionTools::showTagsEditor(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // One editor at a time: a new Tags… replaces the last one.
    if (m_tagsEditor)
        m_tagsEditor->close();
    QPointer<TagCommands> tags(m_tags);
    m_tagsEditor = new TagsEditorWindow(
        paths,
        [tags](const QStringList& chosen, FinderTags::Transform transform) {
            if (tags)
                tags->applyTags(chosen, std::move(transform));
        },
        m_services.window);
    m_tagsEditor->setAttribute(Qt::WA_DeleteOnClose);
    m_tagsEditor->setWindowModality(Qt::NonModal);
    m_tagsEditor->show();
    m_tagsEditor->raise();
    m_tagsEditor->activateWindow();
}
