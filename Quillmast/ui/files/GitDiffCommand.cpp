/*
 * Finds the file to compare, reads its committed and working texts on the I/O pool, diffs them
 * there and opens a new window with the rows or with the reason there are none. showDiff() only
 * picks the item from a pane and hands its path to showFileDiff(), which does the rest. The result
 * passes from the pool as an optional HeadDiff: no value means no window, a filled problem means a
 * message, and otherwise the rows are shown.
 */
#include "Quillmast/ui/files/GitDiffCommand.h"

#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/diff/DiffEngine.h"
#include "Quillmast/model/diff/DiffMerge.h"
#include "Quillmast/model/diff/LocalBytes.h"
#include "Quillmast/model/diff/LocalText.h"
#include "Quillmast/model/git/GitStatusService.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/panecommands/PaneGitActions.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "Quillmast/ui/files/VisualDiffWindow.h"
#include "Quillmast/ui/palette/PanelPlacement.h"

#include <QPoint>
#include <QStringDecoder>
#include <QWidget>

namespace {

std::optional<FileItem> target(const PaneManager& pane, const QString& path)
{
    std::optional<FileItem> item;
    if (path.isEmpty()) {
        const QList<FileItem> targets = PaneGitActions::targets(pane);
        // With several targets none is chosen, so the command then opens nothing.
        if (targets.size() == 1)
            item = targets.first();
    } else {
        item = pane.listedItem(path);
    }
    if (!item || item->isDirectory() || item->isParentDirectoryEntry())
        return std::nullopt;
    return item;
}

// What the window shows: the rows, or why there are none.
struct HeadDiff
{
    DiffResult result;
    QString problem;
};

// The working file as text: strictly UTF-8, else empty; a file that can't
// be opened is empty too.
std::optional<QString> currentText(const QString& path, QString& problem)
{
    // An empty return is kept for the size cap alone, and problem is set with it; the other
    // failures come back as an empty text.
    const LocalBytes read = LocalBytes::read(path, LocalText::maxBytes);
    if (read.tooLarge) {
        problem = LocalText::tooLargeProblem(path);
        return std::nullopt;
    }
    // Stateless makes a sequence cut off at the end of the file an error instead of being held for
    // a next call.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(read.bytes);
    // hasError() counts only now: decode() does its work when its result is turned into the
    // QString above.
    return decoder.hasError() ? QString() : text;
}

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
    auto showing = showFileDiff(item->path());
    co_return co_await showing;
}

QCoro::Task<VisualDiffWindow*> GitDiffCommand::showFileDiff(QString path)
{
    // The command may be destroyed while the pool works, so the job gets the service's pointer and
    // copies of the strings, never this. The service itself must outlive the job.
    QPointer<GitDiffCommand> self(this);
    GitStatusService* git = &m_git;
    const QString name = DiffMerge::lastComponent(path);
    auto reading = onIoPool([git, path, name]() -> std::optional<HeadDiff> {
        // Both sides under the same cap: a huge blob never loads whole.
        const std::optional<QByteArray> committed = git->headContent(path, LocalText::maxBytes);
        if (!committed)
            return std::nullopt;
        const LocalText head = LocalText::fromBytes(*committed, path);
        if (!head.problem.isEmpty())
            return HeadDiff{{}, head.problem};
        QString problem;
        const std::optional<QString> current = currentText(path, problem);
        if (!current)
            return HeadDiff{{}, problem};
        return HeadDiff{DiffEngine::diff(head.text, *current, QStringLiteral("HEAD:") + name, name), {}};
    });
    const std::optional<HeadDiff> diffed = co_await reading;
    // Members such as m_window may be read only after this check.
    if (!self || !diffed)
        co_return nullptr;
    auto* window = qobject_cast<QWidget*>(m_window.data());
    auto* diff = new VisualDiffWindow(window);
    // The window frees itself on closing, so a caller that keeps the returned pointer must expect
    // it to go stale.
    diff->setAttribute(Qt::WA_DeleteOnClose);
    if (diffed->problem.isEmpty()) {
        diff->showDiff(diffed->result);
    } else {
        // No diff result carries the side names on this path, so they are set by hand.
        const QString shown = DisplayName::shown(name);
        diff->setLabels(QStringLiteral("HEAD:") + shown, shown);
        diff->showProblem(diffed->problem);
    }
    if (window) {
        const QPoint centre = window->frameGeometry().center();
        showPanelCentred(*diff, &centre);
    } else {
        showPanelCentred(*diff);
    }
    // No side view holds the keyboard: the window's own keys work at once.
    if (QWidget* focused = diff->focusWidget())
        focused->clearFocus();
    Q_EMIT diffShown(diff);
    co_return diff;
}
