/*
 * Starts a batch rename and carries out the plan it yields. showBatchRename hands the active
 * pane's items to the panel opener, whose callback passes the confirmed plan to
 * performBatchRename; that renames one item at a time on the I/O pool, asks after each failure and
 * refreshes the pane at the end.
 */
#include "Quillmast/model/items/BatchRenameEntry.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/FileOperationErrorDialog.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/items/FileCommandRoutines.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/core/RemoteNames.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/local/LocalPath.h"

namespace {

const QString kBatchRename = QStringLiteral("Batch Rename");

}  // namespace

BatchRenameEntry::BatchRenameEntry(DualPaneController& panes, UserPrompter& prompter,
                                   QPointer<QObject> window, PanelOpener openPanel, QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_prompter(prompter)
    , m_window(std::move(window))
    , m_openPanel(std::move(openPanel))
{
}

void BatchRenameEntry::registerOn(CommandRegistry& registry)
{
    registry.add(CommandId::batchRename, [this](const CommandContext&) { showBatchRename(); });
}

QCoro::Task<> BatchRenameEntry::showBatchRename()
{
    const QList<FileItem> items = m_panes.activePaneManager().itemsForOperation();
    if (items.size() >= 2) {
        // Without an opener the command ends here silently; the alert below is for too small a
        // selection.
        if (m_openPanel)
            m_openPanel(items, [self = QPointer<BatchRenameEntry>(this)](Plan plan) {
                // The panel can outlive this object; a plan confirmed after that is dropped.
                if (self)
                    self->performBatchRename(std::move(plan));
            });
        co_return;
    }
    auto telling = FileCommandRoutines::tell(
        m_prompter, Alert::message(AlertStyle::informational, kBatchRename,
                                   QStringLiteral("Please select at least 2 items to batch rename."), m_window));
    co_await telling;
}

QCoro::Task<> BatchRenameEntry::performBatchRename(Plan plan)
{
    QPointer<BatchRenameEntry> self(this);
    PaneManager& pane = m_panes.activePaneManager();
    const auto provider = pane.provider();
    for (const auto& pair : std::as_const(plan)) {
        const FileItem& item = pair.first;
        const QString& newName = pair.second;
        // The work runs on a pool thread, so it holds its own copies of the provider handle, path
        // and name and touches no member.
        auto renaming = onIoPool([provider, from = item.path(), newName] {
            // A new name is one component: it never moves the item elsewhere.
            const QString to = RemoteNames::localChild(LocalPath::parent(from), newName);
            provider->mv(from, to, false, {});
        });
        // The exception is stored because co_await is not allowed inside a catch block, and the
        // alert further down has to be awaited.
        std::exception_ptr failure;
        try {
            co_await renaming;
        } catch (...) {
            failure = std::current_exception();
        }
        // Checked after each wait in the loop, before m_prompter or m_window is used again; if
        // this object is gone, the rest of the plan is abandoned.
        if (!self)
            co_return;
        if (!failure)
            continue;
        Alert alert;
        alert.style = AlertStyle::warning;
        alert.title = QStringLiteral("Rename Failed");
        alert.informativeText = QStringLiteral("Could not rename '") + DisplayName::shown(item.name())
            + QStringLiteral("' to '") + DisplayName::shown(newName) + QStringLiteral("': ")
            + DisplayName::shown(FileOperationErrorDialog::fullText(failure));
        alert.addButton(QStringLiteral("Continue"));
        alert.addButton(QStringLiteral("Stop"));
        alert.defaultButton = 0;
        alert.parentWindow = m_window;
        auto asking = m_prompter.ask(alert);
        const AlertAnswer answer = co_await asking;
        if (!self)
            co_return;
        // Answers count up from firstButtonResponse in the order the buttons were added, so plus
        // one is Stop. Leaving the loop still reaches the refresh, which shows the renames already
        // done.
        if (answer.response == Alert::firstButtonResponse + 1)
            break;
    }
    auto refreshing = pane.refresh();
    co_await refreshing;
}
