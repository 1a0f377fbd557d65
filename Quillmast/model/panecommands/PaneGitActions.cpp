/*
 * Stages, unstages, reverts and commits from a pane, as coroutines that ask and report through
 * alerts. The git service's actions run on the I/O pool, while choosing items, showing alerts and
 * refreshing the pane stay in the coroutine. Stage, unstage and revert share run, which takes the
 * items one after another and gathers their failures into a single alert. The pane may be gone
 * after any wait, so a QPointer to it is tested before it is used again.
 */
#include "Quillmast/model/panecommands/PaneGitActions.h"

#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/git/GitStatusService.h"
#include "Quillmast/model/pane/PaneManager.h"

// The git service and the prompter are held by reference and must outlive this object. The window
// is a QPointer, which turns null when the window is destroyed.
PaneGitActions::PaneGitActions(GitStatusService& git, UserPrompter& prompter, QPointer<QObject> window,
                               QObject* parent)
    : QObject(parent)
    , m_git(git)
    , m_prompter(prompter)
    , m_window(std::move(window))
{
}

// The selection wins, and the cursor item stands in only when nothing is selected. The parent row
// is never taken from the cursor, so the result can be empty; run then does no more than refresh
// the pane.
QList<FileItem> PaneGitActions::targets(const PaneManager& pane)
{
    QList<FileItem> items = pane.selectedItems();
    if (!items.isEmpty())
        return items;
    const std::optional<FileItem> cursor = pane.currentItem();
    if (cursor && !cursor->isParentDirectoryEntry())
        items.append(*cursor);
    return items;
}

// Gives the number for the revert alert: a file counts as one, a folder as the modified entries
// below it.
int PaneGitActions::revertedFileCount(const GitStatusSnapshot& snapshot, const QList<FileItem>& items)
{
    int count = 0;
    for (const FileItem& item : items) {
        if (!item.isDirectory()) {
            ++count;
            continue;
        }
        QString prefix = item.path();
        // The closing slash keeps siblings out: for /repo/src, the entry /repo/src/a.c counts, but
        // /repo/src2/b.c does not, though it starts with the same letters.
        if (!prefix.endsWith(QLatin1Char('/')))
            prefix += QLatin1Char('/');
        for (auto entry = snapshot.statusByPath.cbegin(); entry != snapshot.statusByPath.cend(); ++entry) {
            if (entry.value() == GitStatus::modified && entry.key().startsWith(prefix))
                ++count;
        }
    }
    return count;
}

QCoro::Task<> PaneGitActions::stageSelection(PaneManager& pane)
{
    auto running = run(Action::stage, pane, targets(pane));
    co_await running;
}

QCoro::Task<> PaneGitActions::unstageSelection(PaneManager& pane)
{
    auto running = run(Action::unstage, pane, targets(pane));
    co_await running;
}

// Works on the selection alone, without the fallback to the cursor item that targets offers, so
// nothing is discarded unless it was selected.
QCoro::Task<> PaneGitActions::revertSelection(PaneManager& pane)
{
    QPointer<PaneManager> target(&pane);
    QList<FileItem> modified;
    for (const FileItem& item : pane.selectedItems()) {
        if (pane.gitStatus(item) == GitStatus::modified)
            modified.append(item);
    }
    // The snapshot is tested here because the count below dereferences it.
    if (modified.isEmpty() || !pane.gitSnapshot())
        co_return;
    auto asking = ask(revertAlert(revertedFileCount(*pane.gitSnapshot(), modified)));
    const AlertAnswer answer = co_await asking;
    if (!target || answer.response != Alert::firstButtonResponse)
        co_return;
    auto running = run(Action::revert, *target, modified);
    co_await running;
}

// items is taken by value so that the list lives in the coroutine while it is suspended.
QCoro::Task<> PaneGitActions::run(Action action, PaneManager& pane, QList<FileItem> items)
{
    QPointer<PaneGitActions> self(this);
    QPointer<PaneManager> target(&pane);
    QStringList failures;
    for (const FileItem& item : items) {
        if (!target)
            co_return;
        // Looked up now: an earlier item's action may have changed the snapshot.
        const std::optional<GitStatus> status = target->gitStatus(item);
        // Stage takes modified and untracked items and unstage takes added ones; others are
        // skipped without counting as failures. Revert lets everything through because
        // revertSelection has already picked the modified items.
        const bool fits = action == Action::stage
            ? status == GitStatus::modified || status == GitStatus::untracked
            : action == Action::unstage ? status == GitStatus::added
                                        : true;
        if (!fits)
            continue;
        GitStatusService* git = &m_git;
        // The lambda takes the service's pointer and a copy of the path, so the pool thread
        // touches neither this object nor the pane.
        auto acting = onIoPool([git, action, path = item.path()] {
            switch (action) {
            case Action::stage: return git->stage(path);
            case Action::unstage: return git->unstage(path);
            case Action::revert: break;
            }
            return git->revert(path);
        });
        const GitActionResult result = co_await acting;
        // A failure is noted and the loop goes on, so one bad item does not hold up the rest.
        if (!result)
            failures.append(DisplayName::shown(item.name()) + QStringLiteral(": ") + result.message);
    }
    if (!target)
        co_return;
    // Refreshes even after failures, since other items may have changed, and before the alert, so
    // the list is current while it is read.
    auto refreshing = target->refresh();
    co_await refreshing;
    // The alert needs the prompter and window kept in this object, so it must still exist.
    if (!self || failures.isEmpty())
        co_return;
    const QString title = action == Action::stage ? QStringLiteral("Stage")
        : action == Action::unstage               ? QStringLiteral("Unstage")
                                                  : QStringLiteral("Revert");
    auto telling = ask(failureAlert(title, failures));
    co_await telling;
}

QCoro::Task<> PaneGitActions::commit(PaneManager& pane)
{
    QPointer<PaneGitActions> self(this);
    QPointer<PaneManager> target(&pane);
    auto asking = ask(commitAlert());
    const AlertAnswer answer = co_await asking;
    if (!self || !target || answer.response != Alert::firstButtonResponse)
        co_return;
    const QString message = answer.text.trimmed();
    // A message of spaces alone ends here quietly, with no commit and no alert.
    if (message.isEmpty())
        co_return;
    GitStatusService* git = &m_git;
    // The folder is read after the alert closes, so the commit runs for where the pane is now, not
    // where it was when asked.
    auto committing
        = onIoPool([git, message, folder = target->currentPath()] { return git->commit(message, folder); });
    const bool committed = co_await committing;
    if (!self || !target)
        co_return;
    if (committed) {
        auto refreshing = target->refresh();
        co_await refreshing;
        co_return;
    }
    auto telling = ask(commitFailedAlert());
    co_await telling;
}

QCoro::Task<AlertAnswer> PaneGitActions::ask(Alert alert)
{
    // Set here for every alert, so the functions that build them need no window.
    alert.parentWindow = m_window;
    auto asking = m_prompter.ask(std::move(alert));
    co_return co_await asking;
}

Alert PaneGitActions::revertAlert(int fileCount)
{
    Alert alert;
    alert.style = AlertStyle::warning;
    alert.title = QStringLiteral("Revert Changes?");
    alert.informativeText
        = QStringLiteral("This will discard all changes to %1 file(s). This cannot be undone.")
              .arg(fileCount);
    // The acting button must be added first: revertSelection goes ahead only on the first button's
    // response. It is also the default button.
    alert.addButton(QStringLiteral("Revert"));
    alert.addButton(QStringLiteral("Cancel"));
    alert.defaultButton = 0;
    return alert;
}

Alert PaneGitActions::failureAlert(const QString& action, const QStringList& failures)
{
    return Alert::message(AlertStyle::warning, QStringLiteral("Git %1 Failed").arg(action),
                          failures.join(QLatin1Char('\n')));
}

Alert PaneGitActions::commitAlert()
{
    Alert alert;
    alert.style = AlertStyle::informational;
    alert.title = QStringLiteral("Commit Staged Changes");
    alert.informativeText = QStringLiteral("Enter a commit message:");
    // First for the same reason: commit compares the answer with the first button's response.
    alert.addButton(QStringLiteral("Commit"));
    alert.addButton(QStringLiteral("Cancel"));
    alert.defaultButton = 0;
    // Gives the alert an input field, whose content commit reads from answer.text.
    alert.textField = AlertTextField{};
    return alert;
}

Alert PaneGitActions::commitFailedAlert()
{
    // commit keeps only whether it succeeded, so the text is fixed and offers a hint instead of
    // git's own message.
    return Alert::message(AlertStyle::warning, QStringLiteral("Commit Failed"),
                          QStringLiteral("The commit failed. Make sure you have staged changes."));
}
