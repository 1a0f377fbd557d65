/*
 * Creates folders, renames the cursor's item and deletes selections, as coroutines whose provider
 * work runs on the I/O pool. Each command takes what it needs from the active pane up front, asks
 * its question, then hands the work as a step to attempt, which deals with failures and retries.
 * Undo is registered after a step has succeeded, and the pane is refreshed last. The object can be
 * destroyed while a coroutine waits, so a QPointer to it is tested before members are used again.
 */
#include "Quillmast/model/commands/FileCommands.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/FileOperationConfirmationDialog.h"
#include "Quillmast/model/alerts/FileOperationErrorDialog.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/undo/FileOperationUndoManager.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/trash/Trash.h"

#include <typeinfo>

namespace {

// Compares the exact type, so a provider derived from LocalProvider does not count as local, and
// neither does a null one. The undo records and the use of the Trash depend on this answer.
bool isLocal(const ProviderRef& provider)
{
    return provider && typeid(*provider) == typeid(LocalProvider);
}

}  // namespace

FileCommands::FileCommands(DualPaneController& panes, FileCommandServices services, QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_services(std::move(services))
{
}

void FileCommands::registerOn(CommandRegistry& registry)
{
    // The returned task is dropped: a QCoro task starts at once and runs on without its handle, so
    // the handler returns at the first wait.
    registry.add(CommandId::makeDirectory, [this](const CommandContext&) { makeDirectory(); });
    registry.add(
        CommandId::rename, [this](const CommandContext&) { renameCursorItem(); },
        [this](const CommandContext&) {
            const auto item = m_panes.activePaneManager().cursorItem();
            return item && !item->isParentDirectoryEntry();
        });
    // Uses the same filtered list as deleteSelection, so a pane with just the parent-folder row to
    // offer fails the test for both delete commands.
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
    // "a/b" would reach into another folder and ".." would name the parent, while "..." and
    // ".profile" pass.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

QList<FileItem> FileCommands::itemsToDelete(const PaneManager& pane)
{
    QList<FileItem> items = pane.itemsForOperation();
    items.removeIf([](const FileItem& item) { return item.isParentDirectoryEntry(); });
    return items;
}

QCoro::Task<> FileCommands::refuseName(QString name)
{
    Alert alert;
    alert.style = AlertStyle::warning;
    alert.title
        = QStringLiteral("The name ") + DisplayName::quoted(name) + QStringLiteral(" cannot be used.");
    alert.informativeText = QStringLiteral("A name cannot contain \"/\" and cannot be \".\" or \"..\".");
    alert.addButton(QStringLiteral("OK"));
    alert.defaultButton = 0;
    alert.parentWindow = m_services.window;
    auto asking = m_services.prompter->ask(alert);
    co_await asking;
}

// The step is kept by value and must bear being run again, since Retry calls it from the start.
// skipAll belongs to the caller, which passes the same flag for each item of a batch and keeps it
// alive until the task ends.
QCoro::Task<FileCommands::Outcome> FileCommands::attempt(std::function<void()> step, FileItem item,
                                                         FileOperationType operation, bool* skipAll)
{
    QPointer<FileCommands> self(this);
    for (;;) {
        std::exception_ptr failure;
        try {
            auto running = onIoPool(step);
            co_await running;
            co_return Outcome::done;
        } catch (...) {
            // The question is put after the handler because C++ forbids co_await inside a catch
            // block.
            failure = std::current_exception();
        }
        if (!self)
            co_return Outcome::aborted;
        // Later items are still tried after Skip All; just the question about a failure is left
        // out.
        if (*skipAll)
            co_return Outcome::skipped;
        auto asking = FileOperationErrorDialog::showError(*m_services.prompter, failure, item, operation,
                                                          m_services.window);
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

QCoro::Task<> FileCommands::makeDirectory()
{
    QPointer<FileCommands> self(this);
    PaneManager& pane = m_panes.activePaneManager();
    const ProviderRef provider = pane.provider();
    const QString folder = pane.currentPath();
    auto asking = FileOperationConfirmationDialog::showNameInputDialog(
        *m_services.prompter, FileOperationConfirmationDialog::mkdirAlert(m_services.window));
    const std::optional<QString> name = co_await asking;
    // No name ends the command quietly; an unusable one gets a warning instead.
    if (!self || !name || !provider)
        co_return;
    if (!isUsableName(*name)) {
        auto refusing = refuseName(*name);
        co_await refusing;
        co_return;
    }
    const QString path = LocalPath::child(folder, *name);
    // Nothing exists at the path yet, so this item is built by hand to let an error question
    // describe the folder.
    FileItem item;
    item.setNameInFolder(folder, *name);
    item.setDirectory(true);
    bool skipAll = false;
    auto creating = attempt([provider, path] { provider->mkdir(path, false); }, item,
                            FileOperationType::mkdir, &skipAll);
    if (co_await creating != Outcome::done || !self)
        co_return;
    if (isLocal(provider))
        m_services.undo->registerMkdir(path);
    auto refreshing = pane.refresh();
    co_await refreshing;
}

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
        auto refusing = refuseName(*name);
        co_await refusing;
        co_return;
    }
    // The new name stays in the item's own folder: "/a/b.txt" renamed to "c.txt" gives "/a/c.txt".
    const QString from = item->path();
    const QString to = LocalPath::child(LocalPath::parent(from), *name);
    bool skipAll = false;
    // Never over an item that has the new name already.
    auto renaming = attempt([provider, from, to] { provider->mv(from, to, false, {}); }, *item,
                            FileOperationType::rename, &skipAll);
    if (co_await renaming != Outcome::done || !self)
        co_return;
    if (isLocal(provider))
        m_services.undo->registerRename(from, to);
    auto refreshing = pane.refresh();
    co_await refreshing;
}

QCoro::Task<> FileCommands::deleteSelection(bool permanently)
{
    QPointer<FileCommands> self(this);
    PaneManager& pane = m_panes.activePaneManager();
    const ProviderRef provider = pane.provider();
    const QList<FileItem> items = itemsToDelete(pane);
    if (items.isEmpty() || !provider)
        co_return;
    const bool local = isLocal(provider);
    bool toTrash = false;
    // The probe must come before the confirmation, which is told through !toTrash whether the
    // items will be gone for good. One answer, for the pane's folder, serves the whole selection.
    if (local && !permanently) {
        const QString folder = pane.currentPath();
        auto probing = onIoPool([folder] { return Trash::volumeSupportsTrash(folder); });
        toTrash = co_await probing;
        if (!self)
            co_return;
    }
    auto confirming = FileOperationConfirmationDialog::showConfirmation(
        *m_services.prompter, *m_services.folderSizes, FileOperationType::delete_, items, std::nullopt,
        !toTrash, local, m_services.window);
    if (!co_await confirming || !self)
        co_return;
    QList<TrashedPath> trashed;
    bool skipAll = false;
    for (const FileItem& item : items) {
        const QString path = item.path();
        const bool folder = item.isDirectory();
        // Filled by the step on the pool and read after the wait; shared ownership keeps the
        // string valid for as long as either side holds it.
        auto trashedPath = std::make_shared<QString>();
        std::function<void()> step;
        if (toTrash)
            step = [path, trashedPath] { *trashedPath = Trash::moveToTrash(path).trashPath; };
        else
            step = [provider, path, folder] { provider->rm(path, folder); };
        auto deleting = attempt(step, item, FileOperationType::delete_, &skipAll);
        const Outcome outcome = co_await deleting;
        if (!self)
            co_return;
        if (outcome == Outcome::done && toTrash)
            trashed.append({path, *trashedPath});
        // Abort leaves the loop but not the method: if the first of three items was trashed and
        // the second is aborted, the undo record still holds the first and the pane is refreshed.
        if (outcome == Outcome::aborted)
            break;
    }
    if (!trashed.isEmpty())
        m_services.undo->registerDelete(trashed);
    auto refreshing = pane.refresh();
    co_await refreshing;
}
