#include "Quillmast/ui/files/GitDiffCommand.h"

#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/diff/LocalText.h"
#include "Quillmast/model/git/GitStatusService.h"
#include "Quillmast/model/git/PaneGitActions.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "Quillmast/ui/files/VisualDiffWindow.h"
#include "Quillmast/ui/palette/PanelPlacement.h"

#include <QPoint>
#include <QWidget>

namespace {

std::optional<FileItem> target(const PaneManager& pane, const QString& path)
{
    std::optional<FileItem> item;
    if (path.isEmpty()) {
        const QList<FileItem> targets = PaneGitActions::targets(pane);
        if (targets.size() == 1)
            item = targets.first();
    } else {
        item = pane.listedItem(path);
    }
    if (!item || item->isDirectory() || item->isParentDirectoryEntry())
        return std::nullopt;
    return item;
}

struct Sides
{
    LocalText committed;
    LocalText current;
};

}  // namespace

GitDiffCommand::GitDiffCommand(DualPaneController& panes, GitStatusService& git, QPointer<QObject> window,
                               QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_git(git)
    , m_window(std::move(window))
{
}

void GitDiffCommand::registerOn(CommandRegistry& registry)
{
    registry.add(
        CommandId::gitShowDiff,
        [this](const CommandContext& context) { showDiff(m_panes.activePaneManager(), context.argument); },
        // Git reads the local disk only.
        [this](const CommandContext&) {
            return m_panes.activePaneIsLocal() && m_panes.activePaneManager().gitSnapshot().has_value();
        });
}

QCoro::Task<VisualDiffWindow*> GitDiffCommand::showDiff(PaneManager& pane, QString path)
{
    const std::optional<FileItem> item = target(pane, path);
    if (!item)
        co_return nullptr;
    QPointer<GitDiffCommand> self(this);
    GitStatusService* git = &m_git;
    auto reading = onIoPool([git, path = item->path()]() -> std::optional<Sides> {
        // Both sides under the same cap: a huge blob never loads whole.
        const std::optional<QByteArray> committed = git->headContent(path, LocalText::maxBytes);
        if (!committed)
            return std::nullopt;
        return Sides{LocalText::fromBytes(*committed, path), LocalText::read(path)};
    });
    const std::optional<Sides> sides = co_await reading;
    if (!self || !sides)
        co_return nullptr;
    auto* window = qobject_cast<QWidget*>(m_window.data());
    auto* diff = new VisualDiffWindow(window);
    diff->setAttribute(Qt::WA_DeleteOnClose);
    const QString name = DisplayName::shown(item->name());
    diff->setLabels(QStringLiteral("HEAD:") + name, name);
    // A file that cannot be opened compares as empty; a side too large or
    // not text is said to be so, as the compare command does.
    if (!sides->committed.problem.isEmpty())
        diff->showProblem(sides->committed.problem);
    else if (sides->current.unopened || sides->current.problem.isEmpty())
        diff->showTexts(sides->committed.text, sides->current.text);
    else
        diff->showProblem(sides->current.problem);
    if (window) {
        const QPoint centre = window->frameGeometry().center();
        showPanelCentred(*diff, &centre);
    } else {
        showPanelCentred(*diff);
    }
    // No side view holds the keyboard until the user picks one.
    if (QWidget* focused = diff->focusWidget())
        focused->clearFocus();
    Q_EMIT diffShown(diff);
    co_return diff;
}
