/*
 * Turns a posted save request into a stored workspace or an alert. The constructor registers the
 * observer, and onSaveRequested reads the name and takes a snapshot of both panes. The panes go to
 * the manager only when both paths can be stored; otherwise refuse tells the user.
 */
#include "Quillmast/model/window/WorkspaceSaving.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/pane/PaneLocation.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "Quillmast/model/window/WorkspaceManager.h"
#include "TessalCore/runtime/NotificationCenter.h"

namespace {

WorkspacePane paneOf(const PaneLocation& pane)
{
    return WorkspacePane::make(pane.currentPath(), pane.activeCredential());
}

}  // namespace

WorkspaceSaving::WorkspaceSaving(DualPaneController& panes, WorkspaceManager& store,
                                 NotificationCenter& center, UserPrompter& prompter, QObject* window,
                                 QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_store(store)
    , m_prompter(prompter)
    , m_window(window)
{
    center.addObserver(this, WorkspaceManager::saveWorkspaceRequested, nullptr,
                       [this](const Notification& notification) { onSaveRequested(notification); });
}

void WorkspaceSaving::onSaveRequested(const Notification& notification)
{
    const QVariant name = notification.userInfo.value(WorkspaceManager::nameKey);
    // A missing name gives an invalid QVariant, which fails this test just as a number would.
    if (name.typeId() != QMetaType::QString)
        return;
    const WorkspacePane left = paneOf(m_panes.location(PaneSide::left));
    const WorkspacePane right = paneOf(m_panes.location(PaneSide::right));
    for (const WorkspacePane& pane : {left, right}) {
        // addWorkspace would turn such a pane away without a word, so the check is made here
        // first, where the user can be told. The left pane comes first, and only one alert is
        // shown when both fail.
        if (!WorkspaceManager::canStore(pane)) {
            refuse(pane.path);
            return;
        }
    }
    m_store.addWorkspace(name.toString(), left, right);
}

// The path is taken by value because the coroutine outlives the caller's local panes while the
// alert is open.
QCoro::Task<> WorkspaceSaving::refuse(QString path)
{
    auto telling = m_prompter.ask(
        Alert::message(AlertStyle::warning, QStringLiteral("Workspace Not Saved"),
                       QStringLiteral("The folder ") + DisplayName::quoted(path)
                           + QStringLiteral(" has a name that is not UTF-8, which a workspace cannot store."),
                       m_window));
    co_await telling;
}
