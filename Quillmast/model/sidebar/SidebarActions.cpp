/*
 * Builds the context menu for a sidebar heading or row and carries out the entry picked from it.
 * perform branches on the entry's action and passes the payload on; the handlers that use a
 * payload check its type first and stop when it does not fit. Work on the connection store runs on
 * the I/O pool, and the handler then resumes and has the model reload its connections. This object
 * can be destroyed during such a wait, so handlers hold a QPointer to it and test that before they
 * use a member again.
 */
#include "Quillmast/model/sidebar/SidebarActions.h"

#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/bookmarks/BookmarkManager.h"
#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/search/SavedSearchManager.h"
#include "Quillmast/model/sidebar/ConnectionDetailsEditor.h"
#include "Quillmast/model/sidebar/GroupNamePrompt.h"
#include "Quillmast/model/sidebar/SidebarConfiguration.h"
#include "Quillmast/model/sidebar/SidebarMenuPlan.h"
#include "Quillmast/model/sidebar/SidebarModel.h"
#include "TessalCore/runtime/NotificationCenter.h"

namespace {

using Action = SidebarMenuAction;

// The id of a valid UUID text; none for any other value.
std::optional<QUuid> connectionId(const QVariant& value)
{
    // Tests the stored type instead of converting, so a payload that holds a QUuid rather than its
    // text is refused.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QUuid id = QUuid::fromString(value.toString());
    return id.isNull() ? std::nullopt : std::optional(id);
}

std::optional<QString> text(const QVariant& value)
{
    return value.typeId() == QMetaType::QString ? std::optional(value.toString()) : std::nullopt;
}

}  // namespace

SidebarActions::SidebarActions(SidebarModel& model, SidebarActionServices services, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_services(std::move(services))
{
}

KeychainConnectionStore* SidebarActions::connections() const
{
    return m_services.connections ? m_services.connections : &KeychainConnectionStore::shared();
}

QList<SidebarMenuEntry> SidebarActions::menuFor(const QModelIndex& index) const
{
    // The plan is made anew for each menu, from the configuration, hidden devices and groups as
    // they are at that moment.
    SidebarMenuPlan plan({m_services.configuration,
                          m_services.hiddenDevicePaths ? m_services.hiddenDevicePaths() : QSet<QString>(),
                          m_model.collapsedConnectionGroups(), m_model.trashPath(),
                          m_model.connectionGroupNames()});
    // Headings are tried first; an index that is not one, empty space included, goes on to the row
    // plan.
    if (const std::optional<SidebarSection> section = m_model.sectionAt(index))
        return plan.forSection(*section);
    return plan.forRow(m_model.sharedItemAt(index));
}

// The entry is taken by value, so its payload stays valid in the coroutine while a handler waits.
QCoro::Task<> SidebarActions::perform(SidebarMenuEntry entry)
{
    switch (entry.action) {
    case Action::hideSection:
    case Action::showSection:
    case Action::moveSectionUp:
    case Action::moveSectionDown: changeSection(entry.action, entry.payload); break;
    case Action::customizeSidebar: m_services.context.notifications->post(openSidebarSettings); break;
    case Action::connect: m_model.handleItemSelection(entry.row.get()); break;
    case Action::removeBookmark: removeBookmark(entry.payload); break;
    case Action::removeSavedSearch: removeSavedSearch(entry.payload); break;
    case Action::toggleGroup:
        if (const std::optional<QString> group = text(entry.payload))
            m_model.toggleConnectionGroup(*group);
        break;
    case Action::renameGroup:
        if (const std::optional<QString> group = text(entry.payload))
            co_await renameGroup(*group);
        break;
    case Action::ungroup:
        // Ungrouping is a regroup with no target, which clears the group of each connection filed
        // under the name.
        if (const std::optional<QString> group = text(entry.payload))
            co_await regroup(*group, std::nullopt);
        break;
    case Action::moveToGroup: co_await moveToGroup(entry.payload); break;
    case Action::moveToNewGroup: co_await moveToNewGroup(entry.payload); break;
    case Action::editConnectionDetails: co_await editDetails(entry.payload); break;
    case Action::removeConnection: co_await removeConnection(entry.payload); break;
    case Action::emptyTrash:
        if (m_services.emptyTrash)
            m_services.emptyTrash();
        break;
    case Action::hideDevice:
        if (const std::optional<QString> path = text(entry.payload); path && m_services.hideDevice)
            m_services.hideDevice(*path);
        break;
    case Action::showAllDevices:
        if (m_services.showAllDevices)
            m_services.showAllDevices();
        break;
    case Action::none: break;
    }
}

void SidebarActions::changeSection(SidebarMenuAction action, const QVariant& title)
{
    const std::optional<QString> raw = text(title);
    const std::optional<SidebarSection> section = raw ? sidebarSectionFromRaw(*raw) : std::nullopt;
    if (!section)
        return;
    SidebarConfiguration& configuration = m_services.configuration;
    // The last branch serves both move actions: up passes -1 and down passes 1, counted among the
    // visible sections only.
    if (action == Action::hideSection)
        configuration.setHidden(true, *section);
    else if (action == Action::showSection)
        configuration.setHidden(false, *section);
    else
        configuration.moveAmongVisible(*section, action == Action::moveSectionUp ? -1 : 1);
}

void SidebarActions::removeBookmark(const QVariant& path)
{
    const std::optional<QString> wanted = text(path);
    if (!wanted)
        return;
    BookmarkManager& bookmarks = m_services.bookmarks ? *m_services.bookmarks : BookmarkManager::shared();
    for (const Bookmark& bookmark : bookmarks.bookmarks()) {
        if (bookmark.path == *wanted) {
            bookmarks.removeBookmark(bookmark.id);
            // Returning at once keeps the loop from going on over a list that may just have
            // changed. A second bookmark with the same path stays.
            return;
        }
    }
}

void SidebarActions::removeSavedSearch(const QVariant& id)
{
    // Unlike connection ids, which travel as text, this id must be a real QUuid. There is no
    // shared manager to fall back on, so a null one means nothing is removed.
    if (id.typeId() == QMetaType::QUuid && m_services.savedSearches)
        m_services.savedSearches->remove(id.toUuid());
}

QCoro::Task<QStringList> SidebarActions::groupNames()
{
    // connections() runs in the capture list, before the task starts, so the task holds only the
    // store pointer and does not need this object to stay alive.
    auto reading = onIoPool([store = connections()] { return store->allGroupNames(); });
    try {
        co_return co_await reading;
    } catch (const std::exception&) {
        // A store that cannot be read offers no groups; a name can still be typed.
        co_return QStringList();
    }
}

QCoro::Task<> SidebarActions::renameGroup(QString name)
{
    // A QPointer becomes null when its QObject is destroyed. The coroutine's own parameters, such
    // as name, stay usable after that, but members do not.
    const QPointer<SidebarActions> self(this);
    const QStringList names = co_await groupNames();
    if (!self)
        co_return;
    auto asking = GroupNamePrompt::ask(*m_services.context.prompter, QStringLiteral("Rename Group"),
                                       QStringLiteral("Enter a new name for \u201c") + name
                                           + QStringLiteral("\u201d."),
                                       name, names, m_services.parentWindow);
    const std::optional<QString> renamed = co_await asking;
    // An unchanged name stops here and spares the store the rewrite. The comparison is
    // case-sensitive, so going from "Work" to "work" is a rename.
    if (!self || !renamed || *renamed == name)
        co_return;
    // A name that another group already uses is accepted: the connections are filed under it too,
    // which merges the two groups.
    co_await regroup(name, renamed);
}

// Every connection filed under from goes under to (out of any group when none).
QCoro::Task<> SidebarActions::regroup(QString from, std::optional<QString> to)
{
    const QPointer<SidebarActions> self(this);
    auto filing = onIoPool([store = connections(), from, to] {
        // Connections are moved one at a time. If an exception ends the loop partway, those
        // already moved keep the new group, and the reload below shows the mix.
        for (const StoredCredential& connection : store->loadAllCredentials()) {
            if (connection.group == from)
                store->setGroup(to, connection.id);
        }
    });
    try {
        co_await filing;
    } catch (const std::exception&) {
        // The sidebar shows the groups as the store still has them.
    }
    if (!self)
        co_return;
    // Passes the old and new names to the model before the rows reload; ungrouping has no new name
    // to pass.
    if (to)
        m_model.renameCollapsedGroup(from, *to);
    m_model.reloadConnections();
}

QCoro::Task<> SidebarActions::moveToGroup(QVariant payload)
{
    // The payload must be a list of exactly two texts, the connection id and then the group. The
    // size is tested before at(0) is read, since reading past the end of a list is not allowed.
    const QStringList pair
        = payload.typeId() == QMetaType::QStringList ? payload.toStringList() : QStringList();
    const std::optional<QUuid> id = pair.size() == 2 ? connectionId(pair.at(0)) : std::nullopt;
    if (!id)
        co_return;
    const QPointer<SidebarActions> self(this);
    auto filing
        = onIoPool([store = connections(), id = *id, group = pair.at(1)] { store->setGroup(group, id); });
    try {
        co_await filing;
    } catch (const std::exception&) {
        // Filing is a convenience: the sidebar shows the old group.
    }
    if (self)
        m_model.reloadConnections();
}

QCoro::Task<> SidebarActions::moveToNewGroup(QVariant payload)
{
    const std::optional<QUuid> id = connectionId(payload);
    if (!id)
        co_return;
    const QPointer<SidebarActions> self(this);
    const QStringList names = co_await groupNames();
    if (!self)
        co_return;
    auto asking = GroupNamePrompt::ask(*m_services.context.prompter, QStringLiteral("New Group"),
                                       QStringLiteral("Name the group to file this connection under."), {},
                                       names, m_services.parentWindow);
    const std::optional<QString> name = co_await asking;
    if (!self || !name)
        co_return;
    m_model.expandGroupUnstored(*name);
    // Packs the id text and the new name into the two-part list that moveToGroup expects, so its
    // checks, filing and reload serve here as well.
    co_await moveToGroup(QStringList{payload.toString(), *name});
}

QCoro::Task<> SidebarActions::editDetails(QVariant payload)
{
    const std::optional<QUuid> id = connectionId(payload);
    if (!id)
        co_return;
    const QPointer<SidebarActions> self(this);
    // Credentials and group names are read in one task, so the editor opens after a single wait.
    auto reading = onIoPool(
        [store = connections()] { return std::pair(store->loadAllCredentials(), store->allGroupNames()); });
    std::pair<QList<StoredCredential>, QStringList> stored;
    try {
        stored = co_await reading;
    } catch (const std::exception&) {
        // groupNames can carry on with an empty list after a failed read, but here there would be
        // no record to edit.
        co_return;
    }
    const auto found
        = std::find_if(stored.first.cbegin(), stored.first.cend(),
                       [&id](const StoredCredential& connection) { return connection.id == *id; });
    // The connection may have been deleted since the menu was built. When it is found, the
    // iterator points into stored, which lives in the coroutine and so outlasts the wait for the
    // editor.
    if (!self || found == stored.first.cend())
        co_return;
    auto editing = m_services.detailsEditor.edit(*found, stored.second, m_services.parentWindow);
    const std::optional<ConnectionExtras> extras = co_await editing;
    if (!self || !extras)
        co_return;
    // Writes only the edited extras under the id, not the whole record that was read before the
    // dialog opened.
    auto saving
        = onIoPool([store = connections(), extras = *extras, id = *id] { store->updateExtras(extras, id); });
    try {
        co_await saving;
    } catch (const std::exception&) {
        // updateExtras reports a failed write as no record; the rows show what is stored.
    }
    if (self)
        m_model.reloadConnections();
}

QCoro::Task<> SidebarActions::removeConnection(QVariant payload)
{
    const std::optional<QUuid> id = connectionId(payload);
    if (!id)
        co_return;
    const QPointer<SidebarActions> self(this);
    Alert alert;
    alert.style = AlertStyle::warning;
    alert.title = QStringLiteral("Remove Connection?");
    alert.informativeText = QStringLiteral("This will remove the saved connection from your Keychain.");
    // Remove has to be added first, because the test below takes the first button's response as
    // consent; in the other order, Cancel would delete.
    alert.addButton(QStringLiteral("Remove"));
    alert.addButton(QStringLiteral("Cancel"));
    alert.parentWindow = m_services.parentWindow;
    auto asking = m_services.context.prompter->ask(alert);
    const AlertAnswer answer = co_await asking;
    if (!self || answer.response != Alert::firstButtonResponse)
        co_return;
    auto deleting = onIoPool([store = connections(), id = *id] { store->deleteCredential(id); });
    try {
        co_await deleting;
    } catch (const std::exception&) {
        // A failed delete leaves the connection listed, which the reload shows.
    }
    if (self)
        m_model.reloadConnections();
}
