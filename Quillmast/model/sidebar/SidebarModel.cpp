/*
 * Feeds a two-level tree to Qt's views: sections at the top, and below each the rows built from
 * its source. A change notification rebuilds one section's rows through reloadSection, while a
 * configuration change resets the whole outline without reading any source again. Row indexes
 * carry the item's address and section indexes carry null; a reverse map from item to section
 * answers parent lookups, so it must change together with the row lists. Connections may be read
 * on another thread, with a generation number discarding results that a later read has overtaken.
 * Choosing a row toggles its group, opens the Trash or calls the delegate.
 */
#include "Quillmast/model/sidebar/SidebarModel.h"

#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/search/SavedSearchManager.h"
#include "Quillmast/model/sidebar/SidebarConfiguration.h"
#include "Quillmast/model/sidebar/SidebarDragPayload.h"
#include "Quillmast/model/sidebar/SidebarIcons.h"
#include "Quillmast/model/sidebar/SidebarViewDelegate.h"
#include "Quillmast/model/sidebar/StoredTexts.h"
#include "Quillmast/model/tags/FinderTags.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>

namespace {

// A missing text and one of blanks alone both come out empty, so callers need a single test.
QString trimmed(const std::optional<QString>& text)
{
    return text ? text->trimmed() : QString();
}

// The file name is empty for "/" and for a path ending in a slash, such as "/srv/data/"; the whole
// path is shown then.
QString recentFolderName(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

// The settings of one saved connection as the sidebar passes them on; never
// the password.
QMap<QString, QString> connectionConfig(const StoredCredential& credential)
{
    QMap<QString, QString> config;
    config.insert(QStringLiteral("id"), credential.idText());
    config.insert(QStringLiteral("host"), credential.host);
    config.insert(QStringLiteral("port"), QString::number(credential.port));
    config.insert(QStringLiteral("username"), credential.username);
    // An unset value leaves its key out, so readers can use contains() to ask whether a setting
    // exists. A value that is set but empty is still copied.
    const auto copy = [&config](const char* key, const std::optional<QString>& value) {
        if (value)
            config.insert(QString::fromLatin1(key), *value);
    };
    copy("privateKeyPath", credential.privateKeyPath);
    copy("region", credential.region);
    copy("bucket", credential.bucket);
    copy("endpoint", credential.endpoint);
    copy("colorLabel", credential.colorLabel);
    // A group of blanks alone adds no key. connectionRows and isGroupedRole rely on this: having
    // the key means having a non-empty group name.
    if (const QString group = trimmed(credential.group); !group.isEmpty())
        config.insert(QStringLiteral("group"), group);
    if (const QString note = trimmed(credential.note); !note.isEmpty())
        config.insert(QStringLiteral("note"), note);
    return config;
}

// Names as the desktop's file managers order them: letter case ignored and
// runs of digits compared by value, so "servers 9" comes before "Servers 10".
bool namesInOrder(const QString& a, const QString& b)
{
    // Each name has its own position because equal numbers can differ in length, as "007" and "7"
    // do.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && a.at(endA).isDigit())
                ++endA;
            while (endB < b.size() && b.at(endB).isDigit())
                ++endB;
            // Leading zeros go, but the last digit stays: "007" becomes "7" and "000" becomes "0".
            const QString digitsA
                = a.mid(i, endA - i).remove(QRegularExpression(QStringLiteral("^0+(?=\\d)")));
            const QString digitsB
                = b.mid(j, endB - j).remove(QRegularExpression(QStringLiteral("^0+(?=\\d)")));
            // With the zeros gone the longer run is the larger number, so "9" sorts before "10" by
            // 1 < 2. The digits are never converted to an integer, so a run of any length works
            // without overflow.
            if (digitsA.size() != digitsB.size())
                return digitsA.size() < digitsB.size();
            // Runs of equal length compare as text, which matches their order by value: "12" comes
            // before "15".
            if (const int order = digitsA.compare(digitsB); order != 0)
                return order < 0;
            i = endA;
            j = endB;
            continue;
        }
        const QChar left = a.at(i).toCaseFolded();
        const QChar right = b.at(j).toCaseFolded();
        if (left != right)
            return QString(left).localeAwareCompare(QString(right)) < 0;
        ++i;
        ++j;
    }
    // One name has run out, so the one with less left comes first: "web" before "web 2". Names
    // that match to the end give false both ways, as sorting requires of a comparison.
    return a.size() - i < b.size() - j;
}

const SidebarItemType::Device* deviceOf(const SidebarItem& item)
{
    return std::get_if<SidebarItemType::Device>(&item.type());
}

}  // namespace

SidebarModel::SidebarModel(SidebarSources sources, SidebarConfiguration& configuration,
                           UserDefaults& defaults, NotificationCenter& notifications, QObject* parent)
    : QAbstractItemModel(parent)
    , m_sources(std::move(sources))
    , m_configuration(configuration)
    , m_defaults(defaults)
    , m_notifications(notifications)
{
    // The rows are in place before any observer can ask for one section to be rebuilt.
    loadData();
    observe();
}

SidebarModel::~SidebarModel() = default;

void SidebarModel::setDelegate(SidebarViewDelegate* delegate, QObject* owner)
{
    // The delegate is a plain pointer and the owner a QPointer that clears itself when its object
    // is destroyed. The owner must therefore live no longer than the delegate, since it is what
    // handleItemSelection checks.
    m_delegate = delegate;
    m_delegateOwner = owner;
}

// --- loading ---

void SidebarModel::loadData()
{
    // With nothing stored the set keeps its present value. Stored titles that name no known
    // section are dropped.
    if (const std::optional<QStringList> titles = storedTexts(m_defaults, collapsedSectionsKey)) {
        m_collapsedSections.clear();
        for (const QString& title : *titles) {
            if (const std::optional<SidebarSection> section = sidebarSectionFromRaw(title))
                m_collapsedSections.insert(*section);
        }
    }
    const QStringList groups = storedTexts(m_defaults, collapsedGroupsKey).value_or(QStringList());
    m_collapsedGroups = QSet<QString>(groups.begin(), groups.end());
    m_recentFolders = storedTexts(m_defaults, recentFoldersKey).value_or(QStringList());

    m_sectionItems.insert(SidebarSection::devices, deviceRows());
    m_sectionItems.insert(SidebarSection::bookmarks, bookmarkRows());
    m_sectionItems.insert(SidebarSection::recentFolders, recentFolderRows());
    m_sectionItems.insert(SidebarSection::tags, tagRows());
    // For a background read the list is still empty here, so the Connections section starts
    // without rows and is filled when the read finishes.
    if (m_sources.connections && !m_sources.readConnectionsInBackground)
        m_connections = m_sources.connections();
    m_sectionItems.insert(SidebarSection::connections, connectionRows());
    m_sectionItems.insert(SidebarSection::savedSearches, savedSearchRows());
    // Fills the reverse map that parent() and sharedItemAt() search; a row missing from it would
    // have no parent.
    for (auto rows = m_sectionItems.cbegin(); rows != m_sectionItems.cend(); ++rows) {
        for (const auto& item : rows.value())
            m_sectionOf.insert(item.get(), rows.key());
    }
    reloadOutline();
    // Started after the outline exists, so the result arrives as an ordinary reload of one
    // section.
    if (m_sources.readConnectionsInBackground)
        reloadConnections();
}

void SidebarModel::reloadConnections()
{
    if (!m_sources.connections)
        return;
    if (m_sources.readConnectionsInBackground) {
        // Raising the number first makes every read still under way out of date.
        readConnectionsInBackground(++m_connectionsGeneration);
        return;
    }
    m_connections = m_sources.connections();
    reloadSection(SidebarSection::connections, connectionRows());
}

QCoro::Task<> SidebarModel::readConnectionsInBackground(quint64 generation)
{
    // The model may be destroyed while the read is suspended, so this is watched from outside and
    // no member is touched after the wait until it has been checked.
    QPointer<SidebarModel> self(this);
    auto reading = onIoPool(m_sources.connections);
    QList<StoredCredential> connections;
    try {
        connections = co_await reading;
    } catch (const std::exception&) {
        // A store that cannot be read shows no connections.
    }
    // self is tested first because the generation is a member. If reads 1 and 2 overlap and 1
    // finishes last, the current number is 2 and the result of 1 is dropped.
    if (!self || generation != m_connectionsGeneration)
        co_return;
    m_connections = std::move(connections);
    reloadSection(SidebarSection::connections, connectionRows());
}

void SidebarModel::observe()
{
    m_notifications.addObserver(
        this, FinderTags::didChangeNotification, nullptr,
        [this](const Notification&) { reloadSection(SidebarSection::tags, tagRows()); });
    m_notifications.addObserver(this, bookmarksDidChange, nullptr, [this](const Notification&) {
        reloadSection(SidebarSection::bookmarks, bookmarkRows());
    });
    m_notifications.addObserver(this, connectionsDidChange, nullptr,
                                [this](const Notification&) { reloadConnections(); });
    // Hiding, showing or moving sections needs only a new outline, because the rows of hidden
    // sections are kept and refreshed too.
    m_notifications.addObserver(this, SidebarConfiguration::didChange, nullptr,
                                [this](const Notification&) { reloadOutline(); });
    // With this as the context object, Qt drops the connection when the model is destroyed.
    if (m_sources.savedSearches)
        connect(m_sources.savedSearches, &SavedSearchManager::savedSearchesDidChange, this,
                [this] { reloadSection(SidebarSection::savedSearches, savedSearchRows()); });
}

void SidebarModel::reloadOutline()
{
    beginResetModel();
    // The visible sections are copied inside the reset, so the row numbers views see cannot shift
    // when the configuration changes before the next reset.
    m_visibleSections = m_configuration.visibleSections();
    endResetModel();
    Q_EMIT outlineReloaded();
}

void SidebarModel::reloadSection(SidebarSection section, Rows rows)
{
    // A hidden section has no index. Its rows are then swapped without row signals, and
    // sectionReloaded is still emitted.
    const QModelIndex parent = indexOf(section);
    // Every row is replaced, even one that did not change: going from 3 rows to 5 removes 0 to 2,
    // then inserts 0 to 4. Views thus lose their selection within the section.
    const int before = int(m_sectionItems.value(section).size());
    // The old rows stay findable until the views have dropped their indexes
    // of them; a selected row would otherwise outlive its item.
    if (parent.isValid() && before > 0)
        beginRemoveRows(parent, 0, before - 1);
    for (const auto& item : m_sectionItems.value(section))
        m_sectionOf.remove(item.get());
    // Emptied between the begin and end calls, so that rowCount() already answers 0 when views
    // react to the removal.
    m_sectionItems.insert(section, {});
    if (parent.isValid() && before > 0)
        endRemoveRows();
    if (parent.isValid() && !rows.isEmpty())
        beginInsertRows(parent, 0, int(rows.size()) - 1);
    // Mapped before endInsertRows, since views ask for the parents of the new rows as soon as it
    // is called.
    for (const auto& item : rows)
        m_sectionOf.insert(item.get(), section);
    m_sectionItems.insert(section, std::move(rows));
    // rows has been moved from by now, so the stored list is tested instead. The condition must
    // agree with the one before beginInsertRows, or the two calls would not pair up.
    if (parent.isValid() && !m_sectionItems.value(section).isEmpty())
        endInsertRows();
    Q_EMIT sectionReloaded(section);
}

// --- sources ---

SidebarModel::Rows SidebarModel::deviceRows()
{
    // The whole result is kept, not just the rows: data() reads free space and ejectability from
    // it, and ejectVolume checks against it.
    m_devices = m_sources.devices ? m_sources.devices() : SidebarDeviceRows();
    Rows rows;
    for (const SidebarItemType::Device& device : m_devices.devices)
        rows.append(std::make_shared<SidebarItem>(device));
    return rows;
}

SidebarModel::Rows SidebarModel::bookmarkRows() const
{
    Rows rows;
    const QList<SidebarItemType::Bookmark> stored
        = m_sources.bookmarks ? m_sources.bookmarks() : QList<SidebarItemType::Bookmark>();
    for (const SidebarItemType::Bookmark& bookmark : stored)
        rows.append(std::make_shared<SidebarItem>(bookmark));
    if (!stored.isEmpty())
        return rows;
    // Starting rows while the store is empty; nothing is written to it.
    QList<SidebarItemType::Bookmark> starting{{m_sources.homePath, QStringLiteral("Home")}};
    for (const QString& folder : m_sources.startingFolders)
        starting.append({folder, recentFolderName(folder)});
    // A starting row needs a path that is confirmed to exist; without an exists function none are
    // shown.
    for (const SidebarItemType::Bookmark& bookmark : starting) {
        if (!bookmark.path.isEmpty() && m_sources.exists && m_sources.exists(bookmark.path))
            rows.append(std::make_shared<SidebarItem>(bookmark));
    }
    return rows;
}

SidebarModel::Rows SidebarModel::recentFolderRows() const
{
    Rows rows;
    // Limits what is shown even if the stored list is longer than the maximum.
    for (const QString& path : m_recentFolders.mid(0, maximumRecentFolders))
        rows.append(std::make_shared<SidebarItem>(SidebarItemType::RecentFolder{path, recentFolderName(path)}));
    return rows;
}

SidebarModel::Rows SidebarModel::tagRows() const
{
    Rows rows;
    if (!m_sources.tagNames)
        return rows;
    for (const QString& name : m_sources.tagNames()) {
        const QString color = m_sources.tagColor ? m_sources.tagColor(name) : QString();
        rows.append(std::make_shared<SidebarItem>(SidebarItemType::Tag{name, color}));
    }
    return rows;
}

SidebarModel::Rows SidebarModel::connectionRows() const
{
    const QList<StoredCredential>& all = m_connections;
    // Holds the kind and name pairs already shown.
    QSet<QString> seen;
    Rows ungrouped;
    QMap<QString, Rows> groups;
    for (const StoredCredential& credential : all) {
        const QString kind = StoredCredential::toRaw(credential.type);
        // Of two connections of one kind and name only the more recently used shows.
        const QString key = kind + u':' + credential.name;
        // The first one met wins, so the rule above depends on the source listing recently used
        // connections first.
        if (seen.contains(key))
            continue;
        seen.insert(key);
        // An empty nickname counts as none. The nickname changes only the shown name; duplicates
        // are judged by the connection's own name.
        const QString nickname = credential.nickname.value_or(QString());
        const QString name = nickname.isEmpty() ? credential.name : nickname;
        const QMap<QString, QString> config = connectionConfig(credential);
        auto row = std::make_shared<SidebarItem>(SidebarItemType::Connection{kind, name, config});
        if (config.contains(QStringLiteral("group")))
            groups[config.value(QStringLiteral("group"))].append(row);
        else
            ungrouped.append(row);
    }
    // The map gives its keys in case-sensitive order. The stable sort keeps that order for names
    // that compare equal, such as "Lab" and "lab", so the rows do not swap between reloads.
    QStringList names = groups.keys();
    std::stable_sort(names.begin(), names.end(), namesInOrder);
    // Ungrouped rows come first, then each header followed by its members. A collapsed group adds
    // its header alone: its members are absent from the model, not merely hidden by the view.
    Rows rows = ungrouped;
    for (const QString& group : names) {
        rows.append(std::make_shared<SidebarItem>(SidebarItemType::Header{group}));
        if (!m_collapsedGroups.contains(group))
            rows.append(groups.value(group));
    }
    return rows;
}

SidebarModel::Rows SidebarModel::savedSearchRows() const
{
    Rows rows;
    if (!m_sources.savedSearches)
        return rows;
    for (const SavedSearch& search : m_sources.savedSearches->searches())
        rows.append(std::make_shared<SidebarItem>(SidebarItemType::SavedSearch{search.id, search.name}));
    return rows;
}

// --- remembered state ---

void SidebarModel::setSectionExpanded(SidebarSection section, bool expanded)
{
    if (expanded)
        m_collapsedSections.remove(section);
    else
        m_collapsedSections.insert(section);
    QVariantList titles;
    // Going through the fixed list of sections stores the titles in a steady order, which the set
    // itself does not promise.
    for (SidebarSection collapsed : allSidebarSections()) {
        if (m_collapsedSections.contains(collapsed))
            titles.append(toRaw(collapsed));
    }
    m_defaults.set(collapsedSectionsKey, titles);
}

void SidebarModel::toggleConnectionGroup(const QString& group)
{
    // remove() reports whether the name was there, so a single call decides the toggle: a
    // collapsed group is now expanded, any other is collapsed.
    if (!m_collapsedGroups.remove(group))
        m_collapsedGroups.insert(group);
    storeCollapsedGroups();
    // Rebuilds from the connections already in memory. The group argument may refer to text inside
    // a header row that this reload frees, so it must not be used after this line.
    reloadSection(SidebarSection::connections, connectionRows());
}

void SidebarModel::renameCollapsedGroup(const QString& from, const QString& to)
{
    if (!m_collapsedGroups.remove(from))
        return;
    m_collapsedGroups.insert(to);
    // Only the remembered state changes here; the rows keep the old group name until the
    // connections are reloaded.
    storeCollapsedGroups();
}

void SidebarModel::expandGroupUnstored(const QString& group)
{
    // The rows stay as they are until the Connections section is next rebuilt.
    m_collapsedGroups.remove(group);
}

void SidebarModel::storeCollapsedGroups()
{
    QStringList groups(m_collapsedGroups.begin(), m_collapsedGroups.end());
    // A set has no fixed order, so sorting keeps the stored list the same for the same groups.
    groups.sort();
    m_defaults.set(collapsedGroupsKey, QVariant(groups).toList());
}

QStringList SidebarModel::connectionGroupNames() const
{
    return KeychainConnectionStore::groupNames(m_connections);
}

void SidebarModel::setRecentFolders(QStringList folders)
{
    // Both ways of changing the list end here, which keeps memory, the defaults and the shown rows
    // in step.
    m_recentFolders = std::move(folders);
    m_defaults.set(recentFoldersKey, QVariant(m_recentFolders).toList());
    reloadSection(SidebarSection::recentFolders, recentFolderRows());
}

void SidebarModel::addRecentFolder(const QString& path)
{
    if (path == m_sources.homePath || path == QStringLiteral("/"))
        return;
    QStringList folders = m_recentFolders;
    // Removing earlier copies first makes a repeat visit move the folder to the front: visiting C
    // in A, B, C gives C, A, B.
    folders.removeAll(path);
    folders.prepend(path);
    if (folders.size() > maximumRecentFolders)
        folders.resize(maximumRecentFolders);
    setRecentFolders(std::move(folders));
}

void SidebarModel::moveRecentFolder(int from, int to)
{
    if (from < 0 || from >= m_recentFolders.size())
        return;
    QStringList folders = m_recentFolders;
    const QString moved = folders.takeAt(from);
    // Taking the folder out shifts later ones down by one, hence to - 1 when moving down. In A, B,
    // C, D, moving 0 to 3 inserts at 2 and gives B, C, A, D; moving 3 to 1 inserts at 1 and gives
    // A, D, B, C. The clamp brings any other target to the nearest end.
    const qsizetype at = std::clamp<qsizetype>(from < to ? to - 1 : to, 0, folders.size());
    folders.insert(at, moved);
    setRecentFolders(std::move(folders));
}

void SidebarModel::reloadDevices()
{
    reloadSection(SidebarSection::devices, deviceRows());
}

// --- dispatch ---

void SidebarModel::handleItemSelection(const SidebarItem* item)
{
    if (!item)
        return;
    if (const auto* header = std::get_if<SidebarItemType::Header>(&item->type())) {
        // The toggle rebuilds the section and can free this very item, so the method returns
        // without reading it again.
        toggleConnectionGroup(header->title);
        return;
    }
    // Handled ahead of the delegate check, so the Trash opens even with no delegate set. Without
    // an openTrash function its row goes to the delegate like any other path.
    if (const SidebarItemType::Device* device = deviceOf(*item);
        device && m_sources.openTrash && device->path == m_sources.trashPath) {
        m_sources.openTrash(device->path);
        return;
    }
    if (!m_delegate || !m_delegateOwner)
        return;
    SidebarViewDelegate& delegate = *m_delegate;
    // Picks the delegate call at compile time from the row's type. Headers match no branch, having
    // been dealt with above.
    std::visit(
        [this, &delegate](const auto& type) {
            using T = std::decay_t<decltype(type)>;
            if constexpr (
                std::is_same_v<
                    T,
                    SidebarItemType::
                        Device> || std::is_same_v<T, SidebarItemType::Bookmark> || std::is_same_v<T, SidebarItemType::RecentFolder>) {
                delegate.didSelectPath(type.path);
            } else if constexpr (std::is_same_v<T, SidebarItemType::Tag>) {
                delegate.didSelectTag(type.name);
            } else if constexpr (std::is_same_v<T, SidebarItemType::Connection>) {
                delegate.didSelectConnection(type.type, type.name, type.config);
            } else if constexpr (std::is_same_v<T, SidebarItemType::SavedSearch>) {
                if (!m_sources.savedSearches)
                    return;
                // The row holds just the id and name, so the full search is looked up at the
                // moment of choosing. If it has been removed meanwhile, nothing happens.
                for (const SavedSearch& search : m_sources.savedSearches->searches()) {
                    if (search.id == type.id) {
                        delegate.didSelectSavedSearch(search);
                        return;
                    }
                }
            }
        },
        item->type());
}

void SidebarModel::ejectVolume(const QString& path)
{
    // Only paths that the last device read listed as ejectable are passed on.
    if (m_sources.eject && m_devices.ejectable.contains(path))
        m_sources.eject(path);
}

// --- the outline ---

QModelIndex SidebarModel::indexOf(SidebarSection section) const
{
    const qsizetype row = m_visibleSections.indexOf(section);
    // The null pointer marks the index as a section; sectionAt and parent() both depend on it.
    return row < 0 ? QModelIndex() : createIndex(int(row), 0, nullptr);
}

QList<const SidebarItem*> SidebarModel::rows(SidebarSection section) const
{
    QList<const SidebarItem*> items;
    for (const auto& item : m_sectionItems.value(section))
        items.append(item.get());
    return items;
}

QModelIndex SidebarModel::index(int row, int column, const QModelIndex& parent) const
{
    // Only column 0 exists, and a negative row gives an invalid index.
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < m_visibleSections.size() ? createIndex(row, 0, nullptr) : QModelIndex();
    // Rows have no children, so a row given as parent yields no section and ends here.
    const std::optional<SidebarSection> section = sectionAt(parent);
    if (!section)
        return {};
    const Rows& items = m_sectionItems[*section];
    if (row >= items.size())
        return {};
    // The index carries a plain pointer that keeps nothing alive. It stays good while
    // m_sectionItems holds the row, which is why reloadSection announces a removal before dropping
    // its rows.
    return createIndex(row, 0, items.at(row).get());
}

QModelIndex SidebarModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || !child.internalPointer())
        return {};
    // The address is looked up without reading the item, so a row no longer listed gets an invalid
    // parent. So does one whose section is hidden, through indexOf.
    const auto found = m_sectionOf.constFind(static_cast<const SidebarItem*>(child.internalPointer()));
    return found == m_sectionOf.cend() ? QModelIndex() : indexOf(*found);
}

int SidebarModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_visibleSections.size());
    const std::optional<SidebarSection> section = sectionAt(parent);
    return section ? int(m_sectionItems.value(*section).size()) : 0;
}

int SidebarModel::columnCount(const QModelIndex&) const
{
    return 1;
}

std::optional<SidebarSection> SidebarModel::sectionAt(const QModelIndex& index) const
{
    // A non-null pointer means a row, not a section. The last test turns away an index kept from a
    // time when more sections were visible.
    if (!index.isValid() || index.internalPointer() || index.row() >= m_visibleSections.size())
        return std::nullopt;
    return m_visibleSections.at(index.row());
}

const SidebarItem* SidebarModel::itemAt(const QModelIndex& index) const
{
    // Null for a section as well as for an invalid index, so callers use it to tell rows from
    // sections.
    return index.isValid() ? static_cast<const SidebarItem*>(index.internalPointer()) : nullptr;
}

std::shared_ptr<const SidebarItem> SidebarModel::sharedItemAt(const QModelIndex& index) const
{
    const SidebarItem* item = itemAt(index);
    // Checks the address against the map before anything else, so an item that is no longer listed
    // yields null.
    const auto section = item ? m_sectionOf.constFind(item) : m_sectionOf.cend();
    if (section == m_sectionOf.cend())
        return nullptr;
    // The index has only the plain pointer, so the section is searched for the shared one that
    // owns the same item.
    for (const auto& row : m_sectionItems.value(*section)) {
        if (row.get() == item)
            return row;
    }
    return nullptr;
}

Qt::ItemFlags SidebarModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // A section heading is selected only by the keys (Home, End).
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const SidebarItem* item = itemAt(index);
    return item && SidebarDragPayload::canDrag(*item) ? flags | Qt::ItemIsDragEnabled : flags;
}

QVariant SidebarModel::data(const QModelIndex& index, int role) const
{
    // Sections are answered first and completely; below this point the index is a row or invalid.
    if (const std::optional<SidebarSection> section = sectionAt(index)) {
        switch (role) {
        case Qt::DisplayRole: return toRaw(*section).toUpper();
        case idRole: return toRaw(*section);
        case isSectionRole: return true;
        default: return {};
        }
    }
    const SidebarItem* item = itemAt(index);
    if (!item)
        return {};
    // The id and section roles mean the same for all row types, so they are settled before the
    // visit.
    if (role == idRole)
        return item->id();
    if (role == isSectionRole)
        return false;
    return std::visit(
        [this, role](const auto& type) -> QVariant {
            using T = std::decay_t<decltype(type)>;
            if constexpr (std::is_same_v<T, SidebarItemType::Header>) {
                const bool collapsed = m_collapsedGroups.contains(type.title);
                switch (role) {
                case Qt::DisplayRole: return type.title;
                case iconNameRole:
                    return collapsed ? QStringLiteral("folder") : QStringLiteral("folder.fill");
                case Qt::ToolTipRole:
                    return collapsed ? QStringLiteral("Click to show this group's connections")
                                     : QStringLiteral("Click to hide this group's connections");
                case isGroupHeaderRole: return true;
                default: return {};
                }
            } else if constexpr (std::is_same_v<T, SidebarItemType::Device>) {
                switch (role) {
                case Qt::DisplayRole: return type.name;
                case iconNameRole: return type.icon;
                case pathRole: return type.path;
                // A device with no recorded free space gives an empty text.
                case freeSpaceRole: return m_devices.freeSpace.value(type.path);
                case isEjectableRole: return m_devices.ejectable.contains(type.path);
                default: return {};
                }
            } else if constexpr (
                std::is_same_v<
                    T, SidebarItemType::Bookmark> || std::is_same_v<T, SidebarItemType::RecentFolder>) {
                switch (role) {
                case Qt::DisplayRole: return type.name;
                case pathRole: return type.path;
                default: return {};
                }
            } else if constexpr (std::is_same_v<T, SidebarItemType::Tag>) {
                switch (role) {
                case Qt::DisplayRole: return type.name;
                case tagColorRole: return type.color;
                default: return {};
                }
            } else if constexpr (std::is_same_v<T, SidebarItemType::Connection>) {
                switch (role) {
                case Qt::DisplayRole: return type.name;
                case iconNameRole: return SidebarIcons::connectionSymbol(type.type);
                case Qt::ToolTipRole: return type.config.value(QStringLiteral("note"), QString());
                case Qt::AccessibleDescriptionRole: return type.type;
                // Having the key is enough, because connectionConfig leaves out blank groups.
                case isGroupedRole: return type.config.contains(QStringLiteral("group"));
                case colorLabelRole: return type.config.value(QStringLiteral("colorLabel"), QString());
                default: return {};
                }
            } else {
                // Takes whatever type the branches above do not name, which here is the saved
                // search. A type added to the variant would land here too and need a name to
                // compile.
                switch (role) {
                case Qt::DisplayRole: return type.name;
                case iconNameRole: return QStringLiteral("magnifyingglass");
                case Qt::AccessibleDescriptionRole: return QStringLiteral("Saved search");
                default: return {};
                }
            }
        },
        item->type());
}
