/*
 * Returns items from the trash to the paths they were deleted from. putBackSelected takes the
 * active pane's items, runs putBack on the I/O pool, refreshes the pane and shows what
 * failureAlert makes of the failures. putBack and failureAlert work on their arguments alone, and
 * the failure list is what links them.
 */
#include "Quillmast/model/items/PutBackCommand.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/items/FileCommands.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/platform/PlatformError.h"
#include "TessalCore/trash/Trash.h"
#include "TessalCore/trash/TrashPutBack.h"

namespace {

}  // namespace

PutBackCommand::PutBackCommand(DualPaneController& panes, UserPrompter& prompter, QPointer<QObject> window,
                               QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_prompter(prompter)
    , m_window(std::move(window))
{
}

void PutBackCommand::registerOn(CommandRegistry& registry)
{
    registry.add(
        CommandId::putBack, [this](const CommandContext&) { putBackSelected(); },
        [this](const CommandContext&) { return isAvailable(); });
}

// Whether an item has a record is left to the run: reading records here
// would touch the disk each time a menu opens.
bool PutBackCommand::isAvailable() const
{
    // itemsToDelete also supplies the items in putBackSelected, so the command is offered for the
    // same items it would act on.
    const PaneManager& pane = m_panes.activePaneManager();
    return m_panes.activePaneIsLocal() && TrashPutBack::isInTrash(pane.currentPath())
        && !FileCommands::itemsToDelete(pane).isEmpty();
}

// Handles the items one by one, so a failure is noted and the next item is still tried. Blocks on
// the disk.
QList<PutBackCommand::Failure> PutBackCommand::putBack(const QList<FileItem>& items)
{
    QList<Failure> failures;
    for (const FileItem& item : items) {
        // An item without a recorded path is passed over and does not count as a failure.
        const auto original = TrashPutBack::originalPath(item.path());
        if (!original)
            continue;
        // An occupied place is reported instead of being handed to restore, so the item stays in
        // the trash.
        if (LocalFileInfo::itemExists(*original)) {
            failures.append(
                {item.name(), QStringLiteral("Something already exists at ") + *original + QLatin1Char('.')});
            continue;
        }
        try {
            Trash::restore(item.path(), *original);
        } catch (const TessalError& error) {
            failures.append({item.name(), error.errorDescription()});
        }
    }
    return failures;
}

// None when nothing failed. One failure puts the item's name in the title, two give "Couldn't Put
// Back 2 Items", and the text has one line per failure.
std::optional<Alert> PutBackCommand::failureAlert(const QList<Failure>& failures, QObject* parentWindow)
{
    if (failures.isEmpty())
        return std::nullopt;
    const QString subject = failures.size() == 1
        ? DisplayName::shown(failures.first().name)
        : QString::number(failures.size()) + QStringLiteral(" Items");
    QStringList lines;
    for (const Failure& failure : failures)
        lines.append(DisplayName::shown(failure.name) + QStringLiteral(": ")
                     + DisplayName::shown(failure.message));
    return Alert::message(AlertStyle::warning, QStringLiteral("Couldn't Put Back ") + subject,
                          lines.join(QLatin1Char('\n')), parentWindow);
}

QCoro::Task<> PutBackCommand::putBackSelected()
{
    QPointer<PutBackCommand> self(this);
    PaneManager& pane = m_panes.activePaneManager();
    const QList<FileItem> items = FileCommands::itemsToDelete(pane);
    if (items.isEmpty())
        co_return;
    // Captures only the items, so the work does not depend on the command still existing.
    auto working = onIoPool([items] { return putBack(items); });
    const QList<Failure> failures = co_await working;
    if (!self)
        co_return;
    // Comes before the alert, so the pane already shows what was put back while the failures are
    // read.
    auto refreshing = pane.refresh();
    co_await refreshing;
    if (!self)
        co_return;
    if (const auto alert = failureAlert(failures, m_window)) {
        auto telling = m_prompter.ask(*alert);
        co_await telling;
    }
}
