/*
 * Sets up a sidebar model and its menu actions over stores in a temp folder, and gives tests short
 * ways to reach rows and menu entries. The constructor fills the data sources, a test then changes
 * what it needs, and load() builds the objects that the lookups and perform() work on, so it must
 * run before them. Requests such as opening or emptying the Trash are only noted in m_calls.
 */
#include "tests/Quillmast/sidebar/SidebarActionsFixture.h"

#include <qcoro/qcorotask.h>

namespace test {

namespace {

// Calls itself for the entries of a submenu, so deeper levels nest in brackets of their own.
QString drawn(const SidebarMenuEntry& entry)
{
    if (entry.isSeparator)
        return QStringLiteral("---");
    QString text = (entry.checked ? QStringLiteral("\u2713") : QString()) + entry.title;
    if (!entry.submenu.isEmpty()) {
        QStringList inner;
        for (const SidebarMenuEntry& item : entry.submenu)
            inner.append(drawn(item));
        text += QStringLiteral(">[") + inner.join(u'|') + u']';
    }
    return text;
}

// Goes depth first: an entry's submenu is searched before the entries after it, so of two equal
// titles the one met first from the top wins.
std::optional<SidebarMenuEntry> find(const QList<SidebarMenuEntry>& entries, const QString& title)
{
    for (const SidebarMenuEntry& entry : entries) {
        if (!entry.isSeparator && entry.title == title)
            return entry;
        if (std::optional<SidebarMenuEntry> inner = find(entry.submenu, title))
            return inner;
    }
    return std::nullopt;
}

}  // namespace

SidebarActionsFixture::SidebarActionsFixture()
{
    m_sources.homePath = m_dir.mkdir(QStringLiteral("home"));
    // Each path counts as present, so rows need no real files behind them.
    m_sources.exists = [](const QString&) { return true; };
    // Reads the bookmarks at each call, so one added after the constructor is included the next
    // time the function runs.
    m_sources.bookmarks = [this] {
        QList<SidebarItemType::Bookmark> rows;
        for (const Bookmark& bookmark : m_bookmarks.bookmarks())
            rows.append({bookmark.path, bookmark.name});
        return rows;
    };
    m_sources.connections = [this] { return m_connections; };
    m_sources.tagNames = [] { return QStringList{QStringLiteral("Red")}; };
    m_sources.savedSearches = &m_searches;
    m_sources.trashPath = m_sources.homePath + QStringLiteral("/.local/share/Trash/files");
    m_sources.devices = [this] {
        SidebarDeviceRows rows;
        rows.devices = {{QStringLiteral("/"), QStringLiteral("File System"), QStringLiteral("internaldrive")},
                        {m_sources.trashPath, QStringLiteral("Trash"), QStringLiteral("trash")}};
        return rows;
    };
    m_sources.openTrash
        = [this](const QString& path) { m_calls.append(QStringLiteral("open trash ") + path); };
}

SidebarModel& SidebarActionsFixture::load()
{
    // The model takes the configuration and the actions take both, which fixes the order of these
    // steps.
    m_configuration = std::make_unique<SidebarConfiguration>(m_defaults, m_center);
    m_model = std::make_unique<SidebarModel>(m_sources, *m_configuration, m_defaults, m_center);
    m_model->setDelegate(&m_delegate, &m_delegate);
    SidebarActionServices services{*m_configuration, m_context, m_editor};
    // Stays null unless the test sets a store before load().
    services.connections = m_store;
    services.bookmarks = &m_bookmarks;
    services.savedSearches = &m_searches;
    // Reads the set when asked, so a test can change the hidden devices after load().
    services.hiddenDevicePaths = [this] { return m_hiddenDevices; };
    services.hideDevice = [this](const QString& path) { m_calls.append(QStringLiteral("hide ") + path); };
    services.showAllDevices = [this] { m_calls.append(QStringLiteral("show all devices")); };
    services.emptyTrash = [this] { m_calls.append(QStringLiteral("empty trash")); };
    m_actions = std::make_unique<SidebarActions>(*m_model, std::move(services));
    return *m_model;
}

QModelIndex SidebarActionsFixture::rowIndex(SidebarSection section, const QString& id) const
{
    const QModelIndex parent = m_model->indexOf(section);
    for (int row = 0; row < m_model->rowCount(parent); ++row) {
        const QModelIndex index = m_model->index(row, 0, parent);
        if (index.data(SidebarModel::idRole).toString() == id)
            return index;
    }
    return {};
}

QStringList SidebarActionsFixture::ids(SidebarSection section) const
{
    QStringList result;
    for (const SidebarItem* item : m_model->rows(section))
        result.append(item->id());
    return result;
}

QStringList SidebarActionsFixture::menu(const QModelIndex& index) const
{
    QStringList texts;
    for (const SidebarMenuEntry& item : m_actions->menuFor(index))
        texts.append(drawn(item));
    return texts;
}

SidebarMenuEntry SidebarActionsFixture::entry(const QModelIndex& index, const QString& title) const
{
    const std::optional<SidebarMenuEntry> found = find(m_actions->menuFor(index), title);
    // A missing title fails the test but lets it run on with an empty entry.
    EXPECT_TRUE(found) << "no menu item " << title.toStdString();
    return found.value_or(SidebarMenuEntry());
}

void SidebarActionsFixture::perform(const SidebarMenuEntry& entry)
{
    // Waits until the action's task has finished, so a test can check its effects right after this
    // call.
    QCoro::waitFor(m_actions->perform(entry));
}

}  // namespace test
