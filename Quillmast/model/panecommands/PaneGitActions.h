#pragma once

#include "Quillmast/model/alerts/Alert.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

class FileItem;
class GitStatusService;
class PaneManager;
class UserPrompter;
struct GitStatusSnapshot;

// The Git actions a pane offers on its items: stage, unstage, revert and
// commit, each run through the Git status service on the I/O pool, one
// item after the other, and followed by a refresh of the pane. Items whose
// state does not fit the action are skipped. A failure does not stop the
// other items, and every failure is shown at the end with git's own words.
// Reverting asks first and says how many files it discards, a folder
// counting every modified file below it. GUI thread only.
class PaneGitActions : public QObject
{
    Q_OBJECT

public:
    PaneGitActions(GitStatusService& git, UserPrompter& prompter, QPointer<QObject> window = {},
                   QObject* parent = nullptr);

    // The selected items; with none, the cursor item unless it is the parent entry.
    static QList<FileItem> targets(const PaneManager& pane);
    // Modified and untracked targets.
    QCoro::Task<> stageSelection(PaneManager& pane);
    // Staged (added) targets.
    QCoro::Task<> unstageSelection(PaneManager& pane);
    // The modified items of the selection only, after a confirmation.
    QCoro::Task<> revertSelection(PaneManager& pane);
    // Asks for a message and commits what is staged in the pane's repository.
    QCoro::Task<> commit(PaneManager& pane);

    // How many files reverting items discards: one per modified file, and
    // every modified file below a folder.
    static int revertedFileCount(const GitStatusSnapshot& snapshot, const QList<FileItem>& items);

    static Alert revertAlert(int fileCount);
    // failures: one "name: git's message" line each.
    static Alert failureAlert(const QString& action, const QStringList& failures);
    static Alert commitAlert();
    static Alert commitFailedAlert();

private:
    enum class Action { stage, unstage, revert };

    QCoro::Task<> run(Action action, PaneManager& pane, QList<FileItem> items);
    QCoro::Task<AlertAnswer> ask(Alert alert);

    GitStatusService& m_git;
    UserPrompter& m_prompter;
    QPointer<QObject> m_window;
};
