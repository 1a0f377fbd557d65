/*
 * Carries items from the active pane to another one as a supervised transfer. Both commands end in
 * runBatch, which builds one TransferBatch towards the request's own target or, when it names
 * none, the inactive pane, and then awaits it. The batch is handed a callback for status bar
 * lines, and its skip summary is posted once it has finished.
 */
#include "Quillmast/model/items/BatchCommands.h"

#include "Quillmast/model/batch/TransferBatch.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/pane/PaneRowState.h"
#include "Quillmast/model/window/DualPaneController.h"

#include <QPointer>

namespace {

// The status bar's lines of a batch: what was skipped, and why.
constexpr std::chrono::milliseconds kSummaryDuration{4000};

}  // namespace

BatchCommands::BatchCommands(DualPaneController& panes, WindowContext services, QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_services(std::move(services))
{
}

void BatchCommands::registerOn(CommandRegistry& registry)
{
    // Drops the parent directory row before counting, so a cursor resting on it leaves both
    // commands unavailable.
    const auto anythingToCarry = [this](const CommandContext&) {
        QList<FileItem> items = m_panes.activeRows().itemsForOperation();
        items.removeIf([](const FileItem& item) { return item.isParentDirectoryEntry(); });
        return !items.isEmpty();
    };
    registry.add(
        CommandId::copyToPane, [this](const CommandContext&) { copySelectedToOtherPane(); }, anythingToCarry);
    registry.add(
        CommandId::moveToPane, [this](const CommandContext&) { moveSelectedToOtherPane(); }, anythingToCarry);
}

QCoro::Task<QStringList> BatchCommands::copySelectedToOtherPane(BatchRequest request)
{
    auto running = runBatch(FileOperationType::copy, std::move(request));
    const BatchResult result = co_await running;
    co_return result.created;
}

QCoro::Task<QStringList> BatchCommands::moveSelectedToOtherPane(BatchRequest request)
{
    auto running = runBatch(FileOperationType::move, std::move(request));
    const BatchResult result = co_await running;
    co_return result.created;
}

QCoro::Task<BatchResult> BatchCommands::runBatch(FileOperationType operation, BatchRequest request)
{
    // This object or the controller may be destroyed while the batch is awaited. The callback and
    // the code after the co_await therefore reach them through these pointers, and the result is
    // still returned when either is gone.
    QPointer<BatchCommands> self(this);
    QPointer<DualPaneController> panes(&m_panes);
    PaneManager& target = request.to ? *request.to : m_panes.inactivePaneManager();
    TransferBatch batch(operation, m_panes.activePaneManager(), target, m_services, this,
                        [panes](const QString& message) {
                            if (panes)
                                Q_EMIT panes->temporaryMessageRequested(message, kSummaryDuration);
                        });
    auto running = batch.run(std::move(request));
    BatchResult result = co_await running;
    if (self && panes && result.skipSummary)
        Q_EMIT panes->temporaryMessageRequested(*result.skipSummary, kSummaryDuration);
    co_return result;
}
