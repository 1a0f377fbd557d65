#pragma once

#include "Quillmast/model/sidebar/SidebarMenuEntry.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class BookmarkManager;
class ConnectionDetailsEditor;
class KeychainConnectionStore;
class QModelIndex;
class SavedSearchManager;
class SidebarConfiguration;
class SidebarModel;
struct WindowContext;

struct SidebarActionServices
{
    SidebarConfiguration& configuration;
    // Where the menu asks and announces; it has both and outlives the actions.
    const WindowContext& context;
    ConnectionDetailsEditor& detailsEditor;
    // Blocking: called on the I/O pool only. The shared store when null.
    KeychainConnectionStore* connections = nullptr;
    // The shared store when null.
    BookmarkManager* bookmarks = nullptr;
    SavedSearchManager* savedSearches = nullptr;
    // The devices the user removed from the sidebar; none when empty.
    std::function<QSet<QString>()> hiddenDevicePaths;
    std::function<void(const QString& path)> hideDevice;
    std::function<void()> showAllDevices;
    // Runs the application's Empty Trash.
    std::function<void()> emptyTrash;
    // The window the alerts are sheets of.
    QPointer<QObject> parentWindow;
};

// What the sidebar's context menu offers for a heading or a row, and what
// each item does. Section changes go through the configuration, which makes
// the sidebar rebuild; group and connection changes are written to the
// saved-connection store on the I/O pool and then rebuild the Connections
// rows. Nothing here posts a notification but Customize Sidebar's.
// GUI thread only.
class SidebarActions : public QObject
{
    Q_OBJECT

public:
    static inline const QString openSidebarSettings = QStringLiteral("Quillmast.OpenSidebarSettings");

    SidebarActions(SidebarModel& model, SidebarActionServices services, QObject* parent = nullptr);

    // The items for the heading or row at index; none for empty space, a
    // recent folder or a tag.
    QList<SidebarMenuEntry> menuFor(const QModelIndex& index) const;

    // Does what the item says; an item whose value has the wrong form does nothing.
    QCoro::Task<> perform(SidebarMenuEntry entry);

private:
    void changeSection(SidebarMenuAction action, const QVariant& title);
    void removeBookmark(const QVariant& path);
    void removeSavedSearch(const QVariant& id);
    QCoro::Task<> renameGroup(QString name);
    QCoro::Task<> regroup(QString from, std::optional<QString> to);
    QCoro::Task<> moveToGroup(QVariant payload);
    QCoro::Task<> moveToNewGroup(QVariant payload);
    QCoro::Task<> editDetails(QVariant payload);
    QCoro::Task<> removeConnection(QVariant payload);
    QCoro::Task<QStringList> groupNames();
    KeychainConnectionStore* connections() const;

    SidebarModel& m_model;
    SidebarActionServices m_services;
};
