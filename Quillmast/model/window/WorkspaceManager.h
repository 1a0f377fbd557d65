#pragma once

#include "Quillmast/model/connect/Workspace.h"
#include "Quillmast/model/settings/UnreadableStoredValue.h"

#include <QList>
#include <QVariant>

#include <optional>

class UserDefaults;

// The user's workspaces in the order they were made, kept as compact JSON
// bytes under "QuillmastWorkspaces" and written through after every change.
// The list is read once, when the manager is made; a stored value that does
// not decode leaves it empty and is copied to "QuillmastWorkspaces.unreadable"
// before the first save replaces it. A pane path that is not UTF-8 cannot be
// JSON text, so a workspace holding one is never stored. Nothing is announced:
// whoever shows the list reloads it after changing it. GUI thread.
class WorkspaceManager
{
public:
    static inline const QString storageKey = QStringLiteral("QuillmastWorkspaces");
    static inline const QString unreadableKey = QStringLiteral("QuillmastWorkspaces.unreadable");
    // Asks the main window to save its two panes; the name rides in the
    // user info under nameKey.
    static inline const QString saveWorkspaceRequested = QStringLiteral("saveWorkspaceRequested");
    static inline const QString nameKey = QStringLiteral("name");

    explicit WorkspaceManager(UserDefaults& store);

    // The application's store over the standard defaults; made on first use.
    static WorkspaceManager& shared();

    // False for a pane whose path cannot be stored (not UTF-8).
    static bool canStore(const WorkspacePane& pane);

    const QList<Workspace>& workspaces() const { return m_workspaces; }

    // Appends a new workspace (new id, no shortcut, made now), unless a path
    // cannot be stored; names need not be unique.
    void addWorkspace(const QString& name, const WorkspacePane& left, const WorkspacePane& right);
    // Replaces the given parts of the first workspace with the id; nothing
    // is written when none has it.
    void updateWorkspace(const QUuid& id, const std::optional<QString>& name,
                         const std::optional<WorkspacePane>& left, const std::optional<WorkspacePane>& right);
    // Nothing for an index outside the list.
    void removeWorkspace(int index);
    // Removes every workspace with the id; saves even when none had it.
    void removeWorkspace(const QUuid& id);
    // Binds the shortcut to the workspace after taking it from every other
    // one (exact text); none clears the workspace's own. Saves even when no
    // workspace has the id.
    void assignShortcut(const std::optional<QString>& shortcut, const QUuid& id);
    // The first workspace whose shortcut equals the text.
    std::optional<Workspace> workspace(const QString& shortcut) const;

private:
    void loadWorkspaces();
    void saveWorkspaces();

    UserDefaults& m_store;
    QList<Workspace> m_workspaces;
    // The stored value that did not decode, until a save keeps it aside.
    UnreadableStoredValue m_unreadable;
};
