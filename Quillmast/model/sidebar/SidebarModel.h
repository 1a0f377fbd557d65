#pragma once

#include "Quillmast/model/sidebar/SidebarSection.h"
#include "Quillmast/model/sidebar/SidebarSources.h"

#include <QAbstractItemModel>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>

class NotificationCenter;
class SidebarConfiguration;
class SidebarViewDelegate;
class UserDefaults;

// The sidebar's outline: the visible sections as top-level items in the
// configuration's order, each holding the rows its source gave. It keeps
// the sidebar's remembered state (collapsed sections and connection groups,
// recent folders) in the user defaults and turns a chosen
// row into one call on its delegate. Every source is read at construction
// and again only on its own change notification, which reloads that one
// section. GUI thread only.
class SidebarModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Role {
        // The icon's symbol name for a row (see SidebarIcons); none for a section.
        iconNameRole = Qt::UserRole + 1,
        // The free-space text of a device row.
        freeSpaceRole,
        // The row's id text ("bookmark-/home/me"); a section's title.
        idRole,
        isSectionRole,
        // A connection row inside a group, or a group's header row.
        isGroupedRole,
        isGroupHeaderRole,
        // A tag's colour "#rrggbb", empty for none.
        tagColorRole,
        // A connection's colour-label text as stored (may name no label).
        colorLabelRole,
        // The path of a device, bookmark or recent-folder row.
        pathRole,
        // A device row with an eject button.
        isEjectableRole,
    };

    static inline const QString recentFoldersKey = QStringLiteral("sidebarRecentFolders");
    static inline const QString collapsedSectionsKey = QStringLiteral("sidebarCollapsedSections");
    static inline const QString collapsedGroupsKey = QStringLiteral("sidebarCollapsedConnectionGroups");
    static inline const QString bookmarksDidChange = QStringLiteral("Quillmast.BookmarksDidChange");
    static inline const QString connectionsDidChange = QStringLiteral("Quillmast.ConnectionsDidChange");
    static constexpr int maximumRecentFolders = 10;

    SidebarModel(SidebarSources sources, SidebarConfiguration& configuration, UserDefaults& defaults,
                 NotificationCenter& notifications, QObject* parent = nullptr);
    ~SidebarModel() override;

    // Held weakly through owner: when it is gone a choice does nothing.
    void setDelegate(SidebarViewDelegate* delegate, QObject* owner);

    // --- the outline ---
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const QList<SidebarSection>& visibleSections() const { return m_visibleSections; }
    std::optional<SidebarSection> sectionAt(const QModelIndex& index) const;
    const SidebarItem* itemAt(const QModelIndex& index) const;
    // The row at index, kept alive for an action that runs after a reload.
    std::shared_ptr<const SidebarItem> sharedItemAt(const QModelIndex& index) const;
    QModelIndex indexOf(SidebarSection section) const;
    // The rows of a section, hidden sections included.
    QList<const SidebarItem*> rows(SidebarSection section) const;

    // --- remembered state ---
    const QSet<SidebarSection>& collapsedSections() const { return m_collapsedSections; }
    bool isCollapsed(SidebarSection section) const { return m_collapsedSections.contains(section); }
    // After each expansion or collapse of a section; writes the collapsed set.
    void setSectionExpanded(SidebarSection section, bool expanded);
    const QSet<QString>& collapsedConnectionGroups() const { return m_collapsedGroups; }
    void toggleConnectionGroup(const QString& group);
    // A collapsed group stays collapsed under its new name, stored at once;
    // an expanded one changes nothing.
    void renameCollapsedGroup(const QString& from, const QString& to);
    // Shows the group's connections; remembered in memory only, until the
    // collapsed set is next stored.
    void expandGroupUnstored(const QString& group);
    // The distinct trimmed groups of the connections read last, in natural order.
    QStringList connectionGroupNames() const;
    // Reads the saved connections again and rebuilds the Connections rows.
    void reloadConnections();
    const QStringList& recentFolders() const { return m_recentFolders; }
    // Records a visited folder: newest first, at most ten, never the home
    // folder or "/", exact texts compared.
    void addRecentFolder(const QString& path);
    // Moves the folder at from before the one at to (as the list was before
    // the move; the count for the end). Nothing for from outside the list.
    void moveRecentFolder(int from, int to);
    const QHash<QString, QString>& deviceFreeSpace() const { return m_devices.freeSpace; }
    // Reads the Devices source again, as after a rescan.
    void reloadDevices();
    // The user's Trash folder, whose row opens itself.
    const QString& trashPath() const { return m_sources.trashPath; }

    // Opens the row: a path, tag, connection or saved search goes to the
    // delegate; a group header toggles its group; the Trash opens itself.
    void handleItemSelection(const SidebarItem* item);
    // The eject button of a device row.
    void ejectVolume(const QString& path);

Q_SIGNALS:
    // After the outline was rebuilt: the view expands the sections that are
    // not collapsed.
    void outlineReloaded();
    void sectionReloaded(SidebarSection section);

private:
    using Rows = QList<std::shared_ptr<SidebarItem>>;

    void loadData();
    void observe();
    void reloadOutline();
    void reloadSection(SidebarSection section, Rows rows);
    Rows bookmarkRows() const;
    Rows recentFolderRows() const;
    Rows tagRows() const;
    Rows connectionRows() const;
    void storeCollapsedGroups();
    QCoro::Task<> readConnectionsInBackground(quint64 generation);
    Rows savedSearchRows() const;
    Rows deviceRows();
    void setRecentFolders(QStringList folders);

    SidebarSources m_sources;
    SidebarConfiguration& m_configuration;
    UserDefaults& m_defaults;
    NotificationCenter& m_notifications;
    SidebarViewDelegate* m_delegate = nullptr;
    QPointer<QObject> m_delegateOwner;

    QList<SidebarSection> m_visibleSections;
    QHash<SidebarSection, Rows> m_sectionItems;
    QHash<const SidebarItem*, SidebarSection> m_sectionOf;
    QSet<SidebarSection> m_collapsedSections;
    QSet<QString> m_collapsedGroups;
    QStringList m_recentFolders;
    QList<StoredCredential> m_connections;
    quint64 m_connectionsGeneration = 0;
    SidebarDeviceRows m_devices;
};
