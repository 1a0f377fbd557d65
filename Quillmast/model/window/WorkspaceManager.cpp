/*
 * Keeps a list of workspaces in memory and a stored copy in step with it. The constructor decodes
 * the stored array once; after that, lookups read only the list. Methods that change the list do
 * so first and then call saveWorkspaces, which encodes the whole list again. Their early returns
 * come before any change, so a refused call neither alters the list nor writes.
 */
#include "Quillmast/model/window/WorkspaceManager.h"

#include "Quillmast/model/search/StoredSearchJson.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/UserDefaults.h"

#include <algorithm>

WorkspaceManager::WorkspaceManager(UserDefaults& store)
    : m_store(store)
{
    loadWorkspaces();
}

WorkspaceManager& WorkspaceManager::shared()
{
    // The manager is allocated and not deleted, so no static destructor ends it at exit while
    // other code may still use it.
    static WorkspaceManager* manager = new WorkspaceManager(UserDefaults::standard());
    return *manager;
}

bool WorkspaceManager::canStore(const WorkspacePane& pane)
{
    return !PathCodec::hasEscapedBytes(pane.path);
}

void WorkspaceManager::addWorkspace(const QString& name, const WorkspacePane& left,
                                    const WorkspacePane& right)
{
    // The name becomes JSON text too, so it is held to the same rule as the paths.
    if (!canStore(left) || !canStore(right) || PathCodec::hasEscapedBytes(name))
        return;
    m_workspaces.append(Workspace::make(name, WorkspacePane::make(left.path, left.connection),
                                        WorkspacePane::make(right.path, right.connection)));
    saveWorkspaces();
}

void WorkspaceManager::updateWorkspace(const QUuid& id, const std::optional<QString>& name,
                                       const std::optional<WorkspacePane>& left,
                                       const std::optional<WorkspacePane>& right)
{
    const auto found = std::find_if(m_workspaces.begin(), m_workspaces.end(),
                                    [&](const Workspace& kept) { return kept.id == id; });
    // Everything is checked before the first assignment, so a refused pane leaves the name and the
    // other pane unchanged as well.
    if (found == m_workspaces.end() || (left && !canStore(*left)) || (right && !canStore(*right)))
        return;
    if (name)
        found->name = *name;
    if (left)
        found->left = WorkspacePane::make(left->path, left->connection);
    if (right)
        found->right = WorkspacePane::make(right->path, right->connection);
    saveWorkspaces();
}

void WorkspaceManager::removeWorkspace(int index)
{
    if (index < 0 || index >= m_workspaces.size())
        return;
    m_workspaces.removeAt(index);
    saveWorkspaces();
}

void WorkspaceManager::removeWorkspace(const QUuid& id)
{
    m_workspaces.removeIf([&](const Workspace& kept) { return kept.id == id; });
    saveWorkspaces();
}

void WorkspaceManager::assignShortcut(const std::optional<QString>& shortcut, const QUuid& id)
{
    // The shortcut is taken from every holder first, the target included, and then set on the
    // target, so one text is not left on two workspaces. With an unknown id it ends up on none.
    if (shortcut) {
        for (Workspace& kept : m_workspaces) {
            if (kept.shortcut == shortcut)
                kept.shortcut.reset();
        }
    }
    const auto found = std::find_if(m_workspaces.begin(), m_workspaces.end(),
                                    [&](const Workspace& kept) { return kept.id == id; });
    if (found != m_workspaces.end())
        found->shortcut = shortcut;
    saveWorkspaces();
}

std::optional<Workspace> WorkspaceManager::workspace(const QString& shortcut) const
{
    // A workspace without a shortcut does not match even an empty text, because an empty optional
    // differs from any string.
    const auto found = std::find_if(m_workspaces.begin(), m_workspaces.end(),
                                    [&](const Workspace& kept) { return kept.shortcut == shortcut; });
    if (found == m_workspaces.end())
        return std::nullopt;
    return *found;
}

void WorkspaceManager::loadWorkspaces()
{
    // An absent key just means nothing was saved yet: the list stays empty and there is no value
    // to remember as unreadable.
    if (!m_store.contains(storageKey))
        return;
    const std::optional<QByteArray> stored = m_store.data(storageKey);
    auto decoded
        = stored ? StoredSearchJson::decodeArray<Workspace>(*stored, &Workspace::fromJson) : std::nullopt;
    // A stored value that yields no bytes ends up in the same branch as bytes that do not decode.
    if (decoded)
        m_workspaces = QList<Workspace>(decoded->begin(), decoded->end());
    else
        m_unreadable.remember(m_store, storageKey);
}

void WorkspaceManager::saveWorkspaces()
{
    // This has to come before the set below, which overwrites whatever is stored under storageKey.
    m_unreadable.keepAside(m_store, unreadableKey);
    m_store.set(
        storageKey,
        StoredSearchJson::encodeArray(std::vector<Workspace>(m_workspaces.begin(), m_workspaces.end())));
}
