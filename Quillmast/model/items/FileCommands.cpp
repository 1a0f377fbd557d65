/*
 * Makes folders and files, renames and deletes in the active pane. Each command is a coroutine
 * that takes pane, provider and paths at its start, runs blocking provider calls on the io pool
 * and finally refreshes the pane. A delete goes item by item: deleteSelection builds a step,
 * attemptDelete runs it until it succeeds or the user settles its failure, and removeWithAdmin
 * takes over when administrator rights are chosen. The three share one Skip All flag, which lives
 * for a single run. Undo entries are recorded for local items only.
 */
#include "Quillmast/model/items/FileCommands.h"

#include "Quillmast/model/admin/AdminClient.h"
#include "Quillmast/model/admin/AdminError.h"
#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/AlertLetterKeys.h"
#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/FileOperationConfirmationDialog.h"
#include "Quillmast/model/alerts/FileOperationErrorDialog.h"
#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/appremover/AppBundles.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/feedback/OperationProgressView.h"
#include "Quillmast/model/feedback/OperationSounds.h"
#include "Quillmast/model/feedback/ProgressPresenter.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/transfer/PermissionFailure.h"
#include "Quillmast/model/undo/FileOperationUndoManager.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/ProviderClassName.h"
#include "TessalCore/core/ProviderLocalPath.h"
#include "TessalCore/core/ProviderTraits.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/trash/Trash.h"
#include "TessalCore/trash/TrashPutBack.h"

#include <QLoggingCategory>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcItems, "qm.items", QtInfoMsg)

bool isLocal(const ProviderRef& provider)
{
    return ProviderTraits::of(provider.get()).isLocalDisk;
}

// Whether the two paths of a rename name one item, as a change of letter
// case does on a volume that ignores case: on the local disk, or on a share
// mounted here. Blocking.
bool renamesItself(const TessalProvider& provider, const QString& from, const QString& to)
{
    // A path without a local form makes this false, so a rename on a server always goes on to the
    // test for a taken name.
    const auto localFrom = providerLocalPath(provider, from);
    const auto localTo = providerLocalPath(provider, to);
    return localFrom && localTo && LocalProvider::isSameFile(*localFrom, *localTo);
}

}  // namespace

FileCommands::FileCommands(DualPaneController& panes, WindowContext services, QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_services(std::move(services))
{
}

void FileCommands::registerOn(CommandRegistry& registry)
{
    registry.add(CommandId::makeDirectory, [this](const CommandContext&) { makeDirectory(); });
    registry.add(CommandId::newFile, [this](const CommandContext&) { createFile(); });
    // The second function tells whether the command can run now. renameCursorItem tests the same
    // again, since the cursor may have moved.
    registry.add(
        CommandId::rename, [this](const CommandContext&) { renameCursorItem(); },
        [this](const CommandContext&) {
            const auto item = m_panes.activePaneManager().cursorItem();
            return item && !item->isParentDirectoryEntry();
        });
    // Uses the same list as deleteSelection, so the commands are offered exactly when there is
    // something for them to delete.
    const auto anythingToDelete
        = [this](const CommandContext&) { return !itemsToDelete(m_panes.activePaneManager()).isEmpty(); };
    registry.add(
        CommandId::deleteFiles, [this](const CommandContext&) { deleteSelection(false); }, anythingToDelete);
    registry.add(
        CommandId::deleteImmediately, [this](const CommandContext&) { deleteSelection(true); },
        anythingToDelete);
}

bool FileCommands::isUsableName(const QString& name)
{
    return name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/'));
}

// The parent entry has to go: deleting it would delete the folder that holds the one on show.
QList<FileItem> FileCommands::itemsToDelete(const PaneManager& pane)
{
    QList<FileItem> items = pane.itemsForOperation();
    items.removeIf([](const FileItem& item) { return item.isParentDirectoryEntry(); });
    return items;
}

// The first match wins. A name typed as "a/b" matches no row of this folder, and the cursor then
// stays where the refresh left it.
void FileCommands::placeCursor(PaneManager& pane, const QString& name)
{
    const QList<FileItem>& rows = pane.filteredItems();
    for (int row = 0; row < rows.size(); ++row) {
        if (rows.at(row).name() == name) {
            pane.setCursorIndex(row);
            return;
        }
    }
}

void FileCommands::log(const QString& message) const
{
    if (m_services.log)
        m_services.log->log(QStringLiteral("delete"), message);
}

// Title and text are taken by value, so they live in the coroutine and not in the caller's
// expression.
QCoro::Task<> FileCommands::tell(AlertStyle style, QString title, QString text)
{
    auto asking = m_services.prompter->ask(Alert::message(style, title, text));
    co_await asking;
}

// A permission failure may be tried again with administrator rights; other failures end in an
// alert. Only a folder made with the user's own rights on the local disk gets an undo entry. Both
// ways of success go on to the refresh and the cursor.
QCoro::Task<> FileCommands::makeDirectory()
{
    // This object may be deleted during any co_await, so self is tested after each one before a
    // member is used.
    QPointer<FileCommands> self(this);
    PaneManager& pane = m_panes.activePaneManager();
    const ProviderRef provider = pane.provider();
    const QString folder = pane.currentPath();
    auto asking = FileOperationConfirmationDialog::showNameInputDialog(
        *m_services.prompter, FileOperationConfirmationDialog::mkdirAlert(m_services.window));
    const std::optional<QString> name = co_await asking;
    if (!self || !name || !provider)
        co_return;
    // The name is the user's own: "a/b" makes b inside a, as typed.
    const QString path = LocalPath::child(folder, *name);
    // co_await isn't allowed inside a catch block, so the exception is kept here and the dialogs
    // are shown after it.
    std::exception_ptr failure;
    try {
        // The lambda holds its own reference to the provider, which keeps it alive on the pool
        // thread whatever the pane does meanwhile.
        auto creating = onIoPool([provider, path] { provider->mkdir(path, false); });
        co_await creating;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && PermissionFailure::isPermissionError(failure)
        && PermissionFailure::canUseAdmin(m_services.admin, *provider)) {
        // False means the user declined or the retry failed, and that was already told, so the
        // command ends without another alert.
        auto retrying = makeDirectoryWithAdmin(*name, path);
        if (!co_await retrying || !self)
            co_return;
    } else if (failure) {
        auto telling = tell(AlertStyle::critical, QStringLiteral("Cannot Create Directory"),
                            DisplayName::shown(FileOperationErrorDialog::fullText(failure)));
        co_await telling;
        co_return;
    } else if (isLocal(provider)) {
        m_services.undo->registerMkdir(path);
    }
    auto refreshing = pane.refresh();
    co_await refreshing;
    if (self)
        placeCursor(pane, *name);
}

// Whether the folder was made with administrator rights. It gets no undo
// entry: undo would remove it with the user's own rights, which cannot.
QCoro::Task<bool> FileCommands::makeDirectoryWithAdmin(QString name, QString path)
{
    QPointer<FileCommands> self(this);
    auto offering = PermissionFailure::showAdminRetryDialogForMkdir(*m_services.prompter, name, m_services.window);
    if (!co_await offering || !self)
        co_return false;
    QString failure;
    try {
        // createDirectory reports failure by throwing, so reaching the next line means the folder
        // exists. The caller tests its own pointer before it goes on.
        auto creating = m_services.admin->createDirectory(path);
        co_await creating;
        co_return true;
    } catch (const AdminError& error) {
        // A cancelled request for rights was the user's choice and gets no alert.
        if (error.isCancel())
            co_return false;
        failure = error.errorDescription();
    }
    if (!self)
        co_return false;
    auto telling = tell(AlertStyle::critical, QStringLiteral("Cannot Create Directory"),
                        QStringLiteral("Admin operation failed: ") + DisplayName::shown(failure));
    co_await telling;
    co_return false;
}

// The pool lambda reduces the work to three results. A taken name and a failure each end in an
// alert with nothing refreshed; only a created file leads to the refresh and the cursor.
QCoro::Task<> FileCommands::createFile()
{
    QPointer<FileCommands> self(this);
    PaneManager& pane = m_panes.activePaneManager();
    const ProviderRef provider = pane.provider();
    const QString folder = pane.currentPath();
    auto asking = FileOperationConfirmationDialog::showNameInputDialog(
        *m_services.prompter, FileOperationConfirmationDialog::newFileAlert(m_services.window));
    const std::optional<QString> name = co_await asking;
    if (!self || !name || !provider)
        co_return;
    const QString path = LocalPath::child(folder, *name);
    const bool local = isLocal(provider);
    enum class Result { created, taken, failed };
    // Through the pane's provider, so a server pane's file lands on the
    // server and never on a local path of the same name. A link of that
    // name counts as taken even when it leads nowhere: writing would
    // create its target, wherever that is.
    auto creating = onIoPool([provider, path, local] {
        // Stands outside the inner try: an exception from this test travels through the co_await
        // and ends as failed in the handler there.
        if (provider->exists(path) || (local && LocalFileInfo::itemExists(path)))
            return Result::taken;
        try {
            // A name holding "/" goes into an existing subfolder only.
            if (!provider->exists(LocalPath::parent(path)))
                return Result::failed;
            provider->write(path, QByteArray(), false);
            return Result::created;
        } catch (const TessalError& failure) {
            // The name may be taken between the test and the write. A provider that reports this
            // as alreadyExists gives the same alert as the test does.
            return failure.kind() == TessalError::Kind::alreadyExists ? Result::taken : Result::failed;
        }
    });
    Result result = Result::failed;
    try {
        result = co_await creating;
    } catch (...) {
        // The cause goes to the debug log only; the user gets the general text for failed.
        qCDebug(lcItems) << "new file not made:" << UserFacingError::ofCurrent().description;
        result = Result::failed;
    }
    if (!self)
        co_return;
    const QString shown = DisplayName::shown(*name);
    if (result == Result::taken) {
        auto telling = tell(AlertStyle::warning, QStringLiteral("File Already Exists"),
                            QStringLiteral("A file named '") + shown
                                + QStringLiteral("' already exists in this location."));
        co_await telling;
        co_return;
    }
    if (result == Result::failed) {
        auto telling = tell(AlertStyle::critical, QStringLiteral("Cannot Create File"),
                            QStringLiteral("Failed to create '") + shown
                                + QStringLiteral("'. You may not have write permission in this location."));
        co_await telling;
        co_return;
    }
    auto refreshing = pane.refresh();
    co_await refreshing;
    if (self)
        placeCursor(pane, *name);
}

// The answer is compared with the first button's response, so Replace has to be added before
// Cancel. Index 0 also makes Replace the default.
QCoro::Task<bool> FileCommands::shouldReplace(QString name)
{
    Alert alert;
    alert.style = AlertStyle::warning;
    alert.title = QStringLiteral("File Already Exists");
    alert.informativeText = QStringLiteral("A file named '") + DisplayName::shown(name)
        + QStringLiteral("' already exists. Do you want to replace it?");
    alert.addButton(QStringLiteral("Replace"));
    alert.addButton(QStringLiteral("Cancel"));
    alert.defaultButton = 0;
    auto asking = m_services.prompter->ask(alert);
    const AlertAnswer answer = co_await asking;
    co_return answer.response == Alert::firstButtonResponse;
}

// Works on the cursor's item, not on the selection. After the dialog it tests the name, looks for
// another item bearing it, asks about replacing that one and only then calls mv.
QCoro::Task<> FileCommands::renameCursorItem()
{
    QPointer<FileCommands> self(this);
    PaneManager& pane = m_panes.activePaneManager();
    const ProviderRef provider = pane.provider();
    const std::optional<FileItem> item = pane.cursorItem();
    if (!item || item->isParentDirectoryEntry() || !provider)
        co_return;
    auto asking = FileOperationConfirmationDialog::showRenameDialog(
        *m_services.prompter, *m_services.defaults, *item, m_services.window);
    const std::optional<QString> name = co_await asking;
    if (!self || !name)
        co_return;
    if (!isUsableName(*name)) {
        auto telling
            = tell(AlertStyle::informational, QStringLiteral("Invalid Name"),
                   DisplayName::quoted(*name)
                       + QStringLiteral(" can't be used as a file name. Names can't contain \"/\"."));
        co_await telling;
        co_return;
    }
    const QString from = item->path();
    // Built from the item's own folder, not from the pane's path: /a/b.txt renamed to c.txt
    // becomes /a/c.txt, wherever the pane has gone while the dialog stood.
    const QString to = LocalPath::child(LocalPath::parent(from), *name);
    const bool local = isLocal(provider);
    // A change of letter case on a volume that ignores case reaches the item
    // itself: that is no name taken by another item.
    auto probing = onIoPool(
        [provider, from, to] { return !renamesItself(*provider, from, to) && provider->exists(to); });
    std::exception_ptr failure;
    bool replace = false;
    try {
        // Awaited inside the try, so that a failing test, such as a lost connection, ends in the
        // same "Cannot Rename" alert as a failing mv.
        const bool taken = co_await probing;
        if (!self)
            co_return;
        if (taken) {
            auto confirming = shouldReplace(*name);
            if (!co_await confirming || !self)
                co_return;
            // Set only after the user agreed; otherwise mv is told not to replace.
            replace = true;
        }
        auto moving = onIoPool([provider, from, to, replace] { provider->mv(from, to, replace, {}); });
        co_await moving;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        auto telling = tell(AlertStyle::critical, QStringLiteral("Cannot Rename"),
                            DisplayName::shown(FileOperationErrorDialog::fullText(failure)));
        co_await telling;
        co_return;
    }
    // Undo covers local renames only; local was worked out before the awaits, from the provider
    // the rename ran on.
    if (local)
        m_services.undo->registerRename(from, to);
    auto refreshing = pane.refresh();
    co_await refreshing;
    if (self)
        placeCursor(pane, *name);
}

// Runs one item's step until it succeeds or the user decides otherwise. skipAll points at a
// variable of deleteSelection, which awaits this task, so it stays valid throughout. The flag is
// read and written on the GUI thread only; the step itself runs on the pool.
QCoro::Task<FileCommands::Outcome> FileCommands::attemptDelete(std::function<void()> step, FileItem item,
                                                               bool local, bool toTrash, bool* skipAll)
{
    QPointer<FileCommands> self(this);
    for (;;) {
        std::exception_ptr failure;
        try {
            // Retry runs the very same step again, so a step has to bear being repeated.
            auto running = onIoPool(step);
            co_await running;
            co_return Outcome::done;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return Outcome::aborted;
        // Skip All leaves this question standing: rights may be had.
        if (local && PermissionFailure::isPermissionError(failure)) {
            // Without a usable helper the question is still asked, for retry or skip, but
            // administrator rights aren't offered.
            const bool offerAdmin = m_services.admin && m_services.admin->isAvailable();
            auto asking = PermissionFailure::showAdminRetryDialog(
                *m_services.prompter, item, FileOperationType::delete_, offerAdmin, m_services.window);
            const PermissionDeniedChoice choice = co_await asking;
            if (!self)
                co_return Outcome::aborted;
            // Retry and skip are dealt with here; what remains is the choice of administrator
            // rights.
            if (choice == PermissionDeniedChoice::retry)
                continue;
            if (choice == PermissionDeniedChoice::skip)
                co_return Outcome::skipped;
            auto removing = removeWithAdmin(item, toTrash, skipAll);
            const std::optional<Outcome> removed = co_await removing;
            if (!self)
                co_return Outcome::aborted;
            // No value means that the user chose to retry after the helper failed, and the loop
            // starts over with the user's own rights.
            if (removed)
                co_return *removed;
            continue;
        }
        // Applies to failures other than local permission ones. If Skip All was chosen at item 2,
        // a local permission failure at item 4 still asks, while a different error at item 5 is
        // skipped silently.
        if (*skipAll)
            co_return Outcome::skipped;
        auto asking = FileOperationErrorDialog::showError(*m_services.prompter, failure, item,
                                                          FileOperationType::delete_, m_services.window);
        const auto action = co_await asking;
        if (!self)
            co_return Outcome::aborted;
        switch (action) {
        case FileOperationErrorDialog::ErrorAction::retry: continue;
        case FileOperationErrorDialog::ErrorAction::skipAll: *skipAll = true; [[fallthrough]];
        case FileOperationErrorDialog::ErrorAction::skip: co_return Outcome::skipped;
        case FileOperationErrorDialog::ErrorAction::abort: co_return Outcome::aborted;
        }
    }
}

// Index 1 makes Cancel the default, as the loss is final. Only the first button added counts as
// consent; any other answer leaves the item where it is.
QCoro::Task<bool> FileCommands::confirmPermanentDeleteWithAdmin(FileItem item)
{
    Alert alert;
    alert.style = AlertStyle::warning;
    alert.title
        = QStringLiteral("Delete ") + DisplayName::quoted(item.name()) + QStringLiteral(" Permanently?");
    alert.informativeText = QStringLiteral(
        "Administrator privileges can't move it to the Trash, only delete it for good. It can't be put back "
        "afterwards. This cannot be undone.");
    alert.addButton(QStringLiteral("Delete Permanently"));
    alert.addButton(QStringLiteral("Cancel"));
    alert.defaultButton = 1;
    alert.parentWindow = m_services.window;
    AlertLetterKeys::attach(alert);
    auto asking = m_services.prompter->ask(alert);
    const AlertAnswer answer = co_await asking;
    co_return answer.response == Alert::firstButtonResponse;
}

// The item's end after "Use Admin"; none when the delete is to be tried again.
QCoro::Task<std::optional<FileCommands::Outcome>> FileCommands::removeWithAdmin(FileItem item, bool toTrash,
                                                                                bool* skipAll)
{
    QPointer<FileCommands> self(this);
    // The helper deletes for good: an item meant for the Trash goes only
    // when the user agrees to lose it.
    if (toTrash) {
        auto confirming = confirmPermanentDeleteWithAdmin(item);
        const bool agreed = co_await confirming;
        if (!self)
            co_return Outcome::aborted;
        if (!agreed)
            co_return Outcome::skipped;
    }
    std::exception_ptr failure;
    try {
        auto removing = m_services.admin->removeItem(item.path());
        co_await removing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return Outcome::aborted;
    if (!failure) {
        log(QStringLiteral("removed with administrator rights: ") + item.path());
        // Kept apart from done because the item never reached the Trash: its trash path is empty,
        // and deleteSelection must not record it for undo.
        co_return Outcome::removedWithAdmin;
    }
    // Cancelling the request for rights skips this item only and doesn't end the run. An earlier
    // Skip All silences the helper's other failures as well.
    if (UserFacingError::of(failure).cancelled || *skipAll)
        co_return Outcome::skipped;
    auto asking = FileOperationErrorDialog::showError(*m_services.prompter, failure, item,
                                                      FileOperationType::delete_, m_services.window);
    const auto action = co_await asking;
    if (!self)
        co_return Outcome::aborted;
    switch (action) {
    // Hands the decision back to attemptDelete, which tries the ordinary step first again.
    case FileOperationErrorDialog::ErrorAction::retry: co_return std::nullopt;
    case FileOperationErrorDialog::ErrorAction::skipAll: *skipAll = true; [[fallthrough]];
    case FileOperationErrorDialog::ErrorAction::skip: co_return Outcome::skipped;
    case FileOperationErrorDialog::ErrorAction::abort: break;
    }
    co_return Outcome::aborted;
}

// True means the selection now belongs to the hand-over function and the delete must stop. One
// item that isn't an application bundle is enough to keep the whole selection in the ordinary
// delete. The list must not be empty: all_of is true for an empty one.
QCoro::Task<bool> FileCommands::handedOverAsApplications(const QList<FileItem>& items)
{
    if (!m_applicationHandOver)
        co_return false;
    QPointer<FileCommands> self(this);
    QStringList paths;
    for (const FileItem& item : items)
        paths.append(item.path());
    auto checking = onIoPool(
        [paths] { return std::all_of(paths.begin(), paths.end(), &AppBundles::isAppBundle); });
    if (!co_await checking || !self)
        co_return false;
    m_applicationHandOver(paths);
    co_return true;
}

// Decides first where the items go, then asks, then works through them one at a time. A cancel or
// abort ends the loop but not the method: items already in the Trash still get their undo entry
// and the panes are still refreshed.
QCoro::Task<> FileCommands::deleteSelection(bool permanently)
{
    QPointer<FileCommands> self(this);
    PaneManager& pane = m_panes.activePaneManager();
    const ProviderRef provider = pane.provider();
    const QList<FileItem> items = itemsToDelete(pane);
    if (items.isEmpty() || !provider)
        co_return;
    const bool local = isLocal(provider);
    // Only an ordinary delete on the disk itself is offered to the hand-over; items inside an
    // archive and immediate deletes go straight on.
    if (local && !permanently && !pane.isInArchive()) {
        auto handingOver = handedOverAsApplications(items);
        if (co_await handingOver || !self)
            co_return;
    }
    bool trashSupported = false;
    if (local && !permanently) {
        // The first item's volume decides for all of them.
        const QString first = items.first().path();
        auto probing = onIoPool([first] { return Trash::volumeSupportsTrash(first); });
        trashSupported = co_await probing;
        if (!self)
            co_return;
    }
    const bool toTrash = local && !permanently && trashSupported;
    // A permanent delete always asks. For the Trash only a stored false turns the question off: an
    // unset value is nullopt, which differs from optional(false), so it asks too.
    const bool confirm = !toTrash || m_services.defaults->boolValue(confirmDeleteKey) != std::optional(false);
    if (confirm) {
        auto confirming = FileOperationConfirmationDialog::showConfirmation(
            *m_services.prompter, *m_services.folderSizes, FileOperationType::delete_, items, std::nullopt,
            !toTrash, local, m_services.window);
        if (!co_await confirming || !self)
            co_return;
    }

    const std::unique_ptr<OperationProgressView> progress = m_services.progress->show(
        FileOperationType::delete_, int(items.size()), std::nullopt, m_services.window);
    qint64 totalBytes = 0;
    for (const FileItem& item : items)
        totalBytes += item.size();
    qint64 bytesDone = 0;
    bool skipAll = false;
    QList<TrashedPath> trashed;
    const QString providerName = providerClassName(*provider);
    DiagnosticLog* diagnostics = m_services.log;
    for (int i = 0; i < items.size(); ++i) {
        // Looked at between items only, so the one being deleted is finished or settled first.
        if (progress->isCancelled())
            break;
        const FileItem& item = items.at(i);
        const QString path = item.path();
        // Sent before the item is worked on, so bytesDone covers the earlier ones: with sizes 10
        // and 30 the second call reports 10 of 40, at index 1 of 2.
        progress->updateProgress(item.name(), bytesDone, totalBytes, i, int(items.size()));
        // Written by the step on the pool thread and read here after the await. Shared ownership
        // keeps it valid even if this coroutine is gone while the step still runs.
        auto trashPath = std::make_shared<QString>();
        std::function<void()> step;
        if (toTrash) {
            step = [path, trashPath] {
                *trashPath = Trash::moveToTrash(path).trashPath;
                // Has to follow the move, because the path inside the Trash is known only from its
                // result.
                TrashPutBack::recordOriginalPath(path, *trashPath);
            };
        } else {
            const QString line = local
                ? QStringLiteral("permanent (local, volume has no Trash): ") + path
                : QStringLiteral("permanent (remote ") + providerName + QStringLiteral("): ") + path;
            // Written before every attempt, retries included.
            step = [provider, path, diagnostics, line] {
                if (diagnostics)
                    diagnostics->log(QStringLiteral("delete"), line);
                provider->rm(path, true);
            };
        }
        auto deleting = attemptDelete(step, item, local, toTrash, &skipAll);
        const Outcome outcome = co_await deleting;
        if (!self)
            co_return;
        if (outcome == Outcome::aborted)
            break;
        // Both conditions are needed: removedWithAdmin and permanent deletes leave nothing in the
        // Trash to put back.
        if (outcome == Outcome::done && toTrash) {
            trashed.append({path, *trashPath});
            log(QStringLiteral("trashed ") + path + QStringLiteral(" -> ") + *trashPath);
        }
        // Skipped items count as well, so that the progress still reaches the total.
        bytesDone += item.size();
    }
    progress->dismiss();
    // One entry for the whole run, so a single undo covers all items that reached the Trash, also
    // after a cancel.
    if (!trashed.isEmpty())
        m_services.undo->registerDelete(trashed);
    auto refreshing = pane.refresh();
    co_await refreshing;
    if (!self)
        co_return;
    if (!trashed.isEmpty()) {
        auto refreshingOther = refreshTrashPane(trashed);
        co_await refreshingOther;
        if (!self)
            co_return;
    }
    // Also when every item failed or the run was cancelled.
    if (m_services.sounds)
        m_services.sounds->play(OperationSounds::Event::delete_);
}

QCoro::Task<> FileCommands::refreshTrashPane(QList<TrashedPath> trashed)
{
    // The other pane shows what just arrived when it shows a Trash's files.
    PaneManager& other = m_panes.inactivePaneManager();
    // Compares the folder each item landed in with the one on show: /T/files/a.txt matches a pane
    // at /T/files. All items are tested, as they need not share one Trash folder.
    const bool showsTrash = std::any_of(trashed.begin(), trashed.end(), [&other](const TrashedPath& item) {
        return LocalPath::parent(item.trash) == other.currentPath();
    });
    if (showsTrash) {
        auto refreshingOther = other.refresh();
        co_await refreshingOther;
    }
}
