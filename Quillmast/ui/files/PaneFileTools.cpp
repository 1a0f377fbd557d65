#include "Quillmast/ui/files/PaneFileTools.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/commands/BatchRenameEntry.h"
#include "Quillmast/model/commands/CompareLaunch.h"
#include "Quillmast/model/commands/CopyUnderNewName.h"
#include "Quillmast/model/commands/DuplicateCommand.h"
#include "Quillmast/model/commands/ItemInfoCommand.h"
#include "Quillmast/model/commands/LinkCommands.h"
#include "Quillmast/model/commands/PermissionsCommand.h"
#include "Quillmast/model/commands/SelectByPatternCommand.h"
#include "Quillmast/model/commands/ServerArchiveCommands.h"
#include "Quillmast/model/git/GitStatusService.h"
#include "Quillmast/ui/files/DesktopReveal.h"
#include "Quillmast/ui/files/GitDiffCommand.h"
#include "Quillmast/ui/files/VisualDiffWindow.h"
#include "Quillmast/ui/files/WidgetPermissionsPrompter.h"

#include <QWidget>

PaneFileTools::PaneFileTools(DualPaneController& panes, PaneFileToolServices services, QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_services(std::move(services))
{
    if (!m_services.permissions) {
        m_ownPermissions = std::make_unique<WidgetPermissionsPrompter>();
        m_services.permissions = m_ownPermissions.get();
    }
    if (!m_services.reveal)
        m_services.reveal = [](const QString& path) { revealInDesktop(path); };
}

PaneFileTools::~PaneFileTools()
{
    if (m_visualDiff)
        delete m_visualDiff.data();
}

void PaneFileTools::registerOn(CommandRegistry& registry)
{
    UserPrompter& prompter = *m_services.prompter;
    auto* pattern
        = new SelectByPatternCommand(m_panes, prompter, *m_services.defaults, m_services.window, this);
    auto* copyAs = new CopyUnderNewName(m_panes, *m_services.batches, this);
    auto* duplicate = new DuplicateCommand(m_panes, *m_services.batches, this);
    auto* links = new LinkCommands(m_panes, prompter, *m_services.undo, m_services.window, this);
    auto* info = new ItemInfoCommand(m_panes, prompter, m_services.reveal, m_services.window, this);
    auto* permissions
        = new PermissionsCommand(m_panes, *m_services.permissions, prompter, m_services.window, this);
    auto* batchRename = new BatchRenameEntry(m_panes, prompter, m_services.window, this);
    auto* serverArchives = new ServerArchiveCommands(m_panes, prompter, *m_services.defaults,
                                                     ActivityManager::shared(), m_services.window, this);
    CompareLaunch::Services comparing;
    comparing.prompter = m_services.prompter;
    comparing.defaults = m_services.defaults;
    comparing.transfer = m_services.transfer;
    comparing.showBuiltInDiff
        = [this](const QString& left, const QString& right) { showVisualDiff(left, right); };
    comparing.launch = m_services.launch;
    comparing.window = m_services.window;
    m_compare = new CompareLaunch(m_panes, std::move(comparing), this);
    m_gitDiff = new GitDiffCommand(m_panes, GitStatusService::shared(), m_services.window, this);
    pattern->registerOn(registry);
    copyAs->registerOn(registry);
    duplicate->registerOn(registry);
    links->registerOn(registry);
    info->registerOn(registry);
    permissions->registerOn(registry);
    batchRename->registerOn(registry);
    serverArchives->registerOn(registry);
    m_compare->registerOn(registry);
    m_gitDiff->registerOn(registry);
}

void PaneFileTools::showVisualDiff(const QString& left, const QString& right)
{
    if (!m_visualDiff) {
        auto* window = qobject_cast<QWidget*>(m_services.window.data());
        m_visualDiff = new VisualDiffWindow(window);
        m_visualDiff->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_visualDiff->compare(left, right);
    m_visualDiff->show();
    m_visualDiff->raise();
    m_visualDiff->activateWindow();
}
