/*
 * Sends one item of the active pane into the other pane's folder under a typed name, as a copy or
 * a move. Refusals come first: a read-only pane, then a selection that isn't exactly one item. The
 * typed name is tested next, and only then does a single BatchRequest go to BatchCommands, which
 * returns the paths it reached. The first of those paths decides where the target pane's cursor
 * lands.
 */
#include "Quillmast/model/items/CopyUnderNewName.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/FileOperationConfirmationDialog.h"
#include "Quillmast/model/batch/BatchGuards.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/items/BatchCommands.h"
#include "Quillmast/model/items/FileCommandRoutines.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/local/LocalPath.h"

CopyUnderNewName::CopyUnderNewName(DualPaneController& panes, BatchCommands& batches, QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_batches(batches)
{
}

void CopyUnderNewName::registerOn(CommandRegistry& registry)
{
    registry.add(CommandId::copyToPaneAs, [this](const CommandContext&) { copyToOtherPaneAs(false); });
    registry.add(CommandId::moveToPaneAs, [this](const CommandContext&) { copyToOtherPaneAs(true); });
}

QCoro::Task<> CopyUnderNewName::copyToOtherPaneAs(bool move)
{
    // Each co_await lets the event loop run, so this object may be deleted before the coroutine
    // resumes. The pointer is null then, and no member may be used.
    QPointer<CopyUnderNewName> self(this);
    const WindowContext& services = m_batches.services();
    UserPrompter& prompter = *services.prompter;
    PaneManager& source = m_panes.activePaneManager();
    PaneManager& target = m_panes.inactivePaneManager();
    const QString verb = move ? QStringLiteral("Move") : QStringLiteral("Copy");
    // A move also takes the item out of the source, so both panes have to be writable. For a copy
    // the first entry is null and only the target is tested.
    for (PaneManager* pane : {move ? &source : nullptr, &target}) {
        if (!pane)
            continue;
        if (const std::optional<Alert> refusal
            = BatchGuards::readOnlyAlert(pane->location(), services.window)) {
            auto telling = FileCommandRoutines::tell(prompter, *refusal);
            co_await telling;
            co_return;
        }
    }
    const QList<FileItem> items = source.itemsForOperation();
    if (items.size() != 1) {
        auto telling = FileCommandRoutines::tell(
            prompter,
            Alert::message(AlertStyle::warning, verb + QStringLiteral(" As…"),
                           QStringLiteral("Select a single item to ") + verb.toLower()
                               + QStringLiteral(" under a new name."),
                           services.window));
        co_await telling;
        co_return;
    }
    const FileItem item = items.first();
    const QString folder = target.currentPath();
    auto asking = FileOperationConfirmationDialog::showNameInputDialog(
        prompter,
        FileOperationConfirmationDialog::nameInputAlert(
            verb + QLatin1Char(' ') + DisplayName::quoted(item.name()) + QStringLiteral(" As"),
            verb + QStringLiteral(" to ") + DisplayName::shown(folder) + QStringLiteral(" under the name:"),
            item.name(), verb, !item.isDirectory(), services.window));
    const std::optional<QString> name = co_await asking;
    if (!self || !name)
        co_return;
    if (*name == QLatin1String(".") || *name == QLatin1String("..") || name->contains(QLatin1Char('/'))) {
        auto telling = FileCommandRoutines::tell(
            prompter, FileCommandRoutines::invalidNameAlert(*name, services.window));
        co_await telling;
        co_return;
    }
    // The new name is keyed by the item's present path: /x/a.txt typed as b.txt gives {"/x/a.txt":
    // "b.txt"}.
    BatchRequest request{QList<FileItem>{item}, std::nullopt, QHash<QString, QString>{{item.path(), *name}},
                         false};
    auto running = move ? m_batches.moveSelectedToOtherPane(std::move(request))
                        : m_batches.copySelectedToOtherPane(std::move(request));
    const QStringList reached = co_await running;
    // The name comes from the path the batch reports, not from the typed one, so the cursor
    // follows what was made. With no path reached the cursor stays.
    if (self && !reached.isEmpty())
        FileCommandRoutines::placeCursor(LocalPath::lastComponent(reached.first()), target.rows());
}
