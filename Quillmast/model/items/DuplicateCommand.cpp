/*
 * Duplicates items beside themselves, or gathers them into a new folder of the same pane. Both
 * commands work on the local disk only, do their disk tests on the io pool and leave the copying
 * or moving to BatchCommands, with the active pane itself as the request's pane. An undo marker is
 * taken before anything is recorded, so that afterwards groupEntries can join the run's entries
 * under the command's title. The new items are selected last, by name, once the batch has
 * finished.
 */
#include "Quillmast/model/items/DuplicateCommand.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/FileOperationConfirmationDialog.h"
#include "Quillmast/model/alerts/FileOperationErrorDialog.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/items/BatchCommands.h"
#include "Quillmast/model/items/FileCommandRoutines.h"
#include "Quillmast/model/undo/FileOperationUndoManager.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/local/LocalPath.h"

#include <QSet>

namespace {

const QString kDuplicate = QStringLiteral("Duplicate");
const QString kNewFolderWithSelection = QStringLiteral("New Folder with Selection");

// The batch reports whole paths, while selectItems finds rows by name.
QSet<QString> lastComponents(const QStringList& paths)
{
    QSet<QString> names;
    for (const QString& path : paths)
        names.insert(LocalPath::lastComponent(path));
    return names;
}

}  // namespace

DuplicateCommand::DuplicateCommand(DualPaneController& panes, BatchCommands& batches, QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_batches(batches)
{
}

void DuplicateCommand::registerOn(CommandRegistry& registry)
{
    registry.add(CommandId::duplicate, [this](const CommandContext&) { duplicateSelected(); });
    registry.add(CommandId::newFolderWithSelection,
                 [this](const CommandContext&) { newFolderWithSelection(); });
}

// The extra 1 taken off the base is the dot. With extension "txt", "notes.txt" is cut to 9 - 3 - 1
// = 5 letters, giving "notes copy.txt" at attempt 1 and "notes copy 3.txt" at attempt 3. A plain
// folder "v1.2" becomes "v1.2 copy", not "v1 copy.2".
QString DuplicateCommand::duplicateName(const QString& name, bool keepsExtension, int attempt)
{
    const QString extension = keepsExtension ? FileOperationConfirmationDialog::extensionOf(name) : QString();
    const QString base = extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);
    QString candidate = base + QStringLiteral(" copy");
    if (attempt > 1)
        candidate += QLatin1Char(' ') + QString::number(attempt);
    if (!extension.isEmpty())
        candidate += QLatin1Char('.') + extension;
    return candidate;
}

QHash<QString, QString> DuplicateCommand::chooseDuplicateNames(const QList<FileItem>& items,
                                                               const QString& folder)
{
    QHash<QString, QString> names;
    QSet<QString> taken;
    for (const FileItem& item : items) {
        const bool keepsExtension = !item.isDirectory() || item.isPackage();
        // Has no upper bound: each attempt gives a different name, and the loop ends at the first
        // free one.
        for (int attempt = 1;; ++attempt) {
            const QString candidate = duplicateName(item.name(), keepsExtension, attempt);
            // The disk test can't see names chosen earlier in this run, as nothing has been made
            // yet; the set covers those. Lower case keeps them apart on volumes that ignore case:
            // with "A.txt" and "a.txt" both listed, the first gets "A copy.txt" and the second "a
            // copy 2.txt".
            const QString key = candidate.toLower();
            if (taken.contains(key) || LocalFileInfo::itemExists(LocalPath::child(folder, candidate)))
                continue;
            taken.insert(key);
            names.insert(item.path(), candidate);
            break;
        }
    }
    return names;
}

QCoro::Task<> DuplicateCommand::duplicateSelected()
{
    QPointer<DuplicateCommand> self(this);
    const WindowContext& services = m_batches.services();
    PaneManager& pane = m_panes.activePaneManager();
    if (!pane.isLocalProvider()) {
        auto telling = FileCommandRoutines::tell(
            *services.prompter, FileCommandRoutines::localOnlyAlert(kDuplicate, services.window));
        co_await telling;
        co_return;
    }
    const QList<FileItem> items = pane.itemsForOperation();
    if (items.isEmpty())
        co_return;
    const QString folder = pane.currentPath();
    // Every candidate costs a disk test, so this stays off the GUI thread. The lambda holds copies
    // and calls a static method, so it doesn't depend on this object living on.
    auto choosing = onIoPool([items, folder] { return chooseDuplicateNames(items, folder); });
    const QHash<QString, QString> names = co_await choosing;
    if (!self)
        co_return;
    FileOperationUndoManager& undo = *services.undo;
    // Must come before the batch: groupEntries gathers what was recorded since the marker.
    const auto marker = undo.undoMarker();
    // The names are keyed by source path. Passing this pane keeps the copies in it, although the
    // batch's method is named for the other pane.
    auto running = m_batches.copySelectedToOtherPane({items, std::nullopt, names, false, &pane});
    const QStringList created = co_await running;
    if (!self)
        co_return;
    undo.groupEntries(marker, kDuplicate);
    // The batch has relisted the pane.
    FileCommandRoutines::selectItems(lastComponents(created), pane.rows());
}

QCoro::Task<> DuplicateCommand::newFolderWithSelection()
{
    QPointer<DuplicateCommand> self(this);
    const WindowContext& services = m_batches.services();
    PaneManager& pane = m_panes.activePaneManager();
    UserPrompter& prompter = *services.prompter;
    if (!pane.isLocalProvider()) {
        auto telling = FileCommandRoutines::tell(
            prompter, FileCommandRoutines::localOnlyAlert(kNewFolderWithSelection, services.window));
        co_await telling;
        co_return;
    }
    const QList<FileItem> items = pane.itemsForOperation();
    if (items.isEmpty())
        co_return;
    // Folder, provider and items are taken before the question, so the new folder is still made
    // here if the pane shows another one by the time the user answers.
    const QString folder = pane.currentPath();
    const auto provider = pane.provider();
    const QString message = QStringLiteral("Move the ") + QString::number(items.size())
        + QStringLiteral(" selected ")
        + (items.size() == 1 ? QStringLiteral("item") : QStringLiteral("items"))
        + QStringLiteral(" into a new folder named:");
    auto asking = FileOperationConfirmationDialog::showNameInputDialog(
        prompter,
        FileOperationConfirmationDialog::nameInputAlert(kNewFolderWithSelection, message,
                                                        QStringLiteral("New Folder With Items"),
                                                        QStringLiteral("Create"), false, services.window));
    const std::optional<QString> name = co_await asking;
    if (!self || !name)
        co_return;
    // "." and ".." name existing folders, and a "/" would place the new folder somewhere other
    // than directly in this one.
    if (*name == QLatin1String(".") || *name == QLatin1String("..") || name->contains(QLatin1Char('/'))) {
        auto telling = FileCommandRoutines::tell(
            prompter, FileCommandRoutines::invalidNameAlert(*name, services.window));
        co_await telling;
        co_return;
    }
    const QString path = LocalPath::child(folder, *name);
    enum class Made { made, taken, failed };
    // Testing first lets an existing item, dangling link included, be told apart from a real
    // failure. Exceptions become text on the pool thread, so the awaiting code gets a plain result
    // and needs no catch.
    auto making = onIoPool([provider, path]() -> std::pair<Made, QString> {
        if (LocalFileInfo::itemExists(path))
            return {Made::taken, {}};
        try {
            provider->mkdir(path, false);
            return {Made::made, {}};
        } catch (...) {
            return {Made::failed, FileOperationErrorDialog::fullText(std::current_exception())};
        }
    });
    const auto [made, why] = co_await making;
    if (!self)
        co_return;
    if (made != Made::made) {
        const Alert alert = made == Made::taken
            ? Alert::message(AlertStyle::informational, QStringLiteral("Name Already Taken"),
                             QStringLiteral("An item named ") + DisplayName::quoted(*name)
                                 + QStringLiteral(" already exists in this folder."),
                             services.window)
            : Alert::message(AlertStyle::informational, QStringLiteral("Cannot Create Folder"),
                             DisplayName::shown(why), services.window);
        auto telling = FileCommandRoutines::tell(prompter, alert);
        co_await telling;
        co_return;
    }
    FileOperationUndoManager& undo = *services.undo;
    const auto marker = undo.undoMarker();
    // Recorded after the marker, so that it joins the group, and before the move, so that the
    // entries keep the order in which things happened.
    undo.registerMkdir(path);
    // The path given here is the destination, the folder just made. The name map is empty, so the
    // items keep their names.
    auto running = m_batches.moveSelectedToOtherPane({items, path, {}, false, &pane});
    co_await running;
    if (!self)
        co_return;
    // Undoing the one entry takes the items back out and removes the folder.
    undo.groupEntries(marker, kNewFolderWithSelection);
    // selectItems changes nothing when no row matches, for example when a filter hides the new
    // folder, so the old selection is cleared separately.
    pane.deselectAll();
    FileCommandRoutines::selectItems({*name}, pane.rows());
}
