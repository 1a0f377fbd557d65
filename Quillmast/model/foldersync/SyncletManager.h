#pragma once

#include "Quillmast/model/foldersync/Synclet.h"

#include <QList>

class NotificationCenter;
class UserDefaults;

// The saved sync presets, kept in the user defaults under
// "quillmastSynclets" and sorted by name. Each change is stored and posted
// as "Quillmast.syncletsDidChange". GUI thread only.
class SyncletManager
{
public:
    static inline const QString storageKey = QStringLiteral("quillmastSynclets");
    // Where a stored value that did not decode is kept before a change is
    // stored over it: one bad entry must not cost every preset.
    static inline const QString unreadableKey = QStringLiteral("quillmastSynclets.unreadable");
    static inline const QString syncletsDidChange = QStringLiteral("Quillmast.syncletsDidChange");

    // The application's presets.
    static SyncletManager& shared();

    // Reads the stored list now; an undecodable value reads as none.
    SyncletManager(UserDefaults& defaults, NotificationCenter& center);

    const QList<Synclet>& synclets() const { return m_synclets; }

    // Replaces the presets of the same name (letter case aside) and keeps
    // the list in the user's collation order.
    void add(const Synclet& synclet);
    void remove(const QUuid& id);

private:
    void persist();

    UserDefaults& m_defaults;
    NotificationCenter& m_center;
    QList<Synclet> m_synclets;
    bool m_storedIsUnreadable = false;
};
