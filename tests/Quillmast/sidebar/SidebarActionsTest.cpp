/*
 * Checks what the sidebar's menu entries do once they are chosen. A typical test fills the
 * fixture's stores, calls load(), picks an entry by its title from a model index with entry() and
 * hands it to perform(). The outcome is then read from the model, the configuration, the stored
 * defaults, or the texts recorded in m_calls and m_delegate.calls. Rows are looked up again after
 * an action that reloads their section, since an index from before the reload can't be relied on.
 */
#include "tests/Quillmast/sidebar/SidebarActionsFixture.h"

#include "tests/support/QtPrinters.h"

#include <QSignalSpy>

namespace {

using S = SidebarSection;
using Action = SidebarMenuAction;

// Builds an entry by hand, so that a test can give perform() any payload without finding a menu
// that offers it. The title is mere filler.
SidebarMenuEntry command(Action action, const QVariant& payload = {})
{
    SidebarMenuEntry entry;
    entry.title = QStringLiteral("x");
    entry.action = action;
    entry.payload = payload;
    return entry;
}

class SidebarActionsTest : public test::SidebarActionsFixture
{
};

TEST_F(SidebarActionsTest, HeadingItemsHideShowAndMoveSectionsAndTheSidebarRebuilds)
{
    load();
    QSignalSpy rebuilt(m_model.get(), &SidebarModel::outlineReloaded);
    perform(entry(sectionIndex(S::tags), QStringLiteral("Hide \u201cTags\u201d Section")));
    EXPECT_TRUE(m_configuration->isHidden(S::tags));
    EXPECT_FALSE(sectionIndex(S::tags).isValid());
    // The defaults hold the section's raw title in a list, not an enum number, so renaming a raw
    // title would orphan what users have stored.
    EXPECT_EQ(m_defaults.value(SidebarConfiguration::hiddenKey), QVariant(QVariantList{"Tags"}));
    EXPECT_EQ(rebuilt.size(), 1);

    // A hidden section has no heading left to open a menu on, as the invalid index above shows.
    // The entry that brings it back therefore sits on another section's heading and bears the
    // hidden section's title.
    perform(entry(sectionIndex(S::devices), QStringLiteral("Tags")));
    EXPECT_FALSE(m_configuration->isHidden(S::tags));

    perform(entry(sectionIndex(S::bookmarks), QStringLiteral("Move Section Up")));
    EXPECT_EQ(m_model->visibleSections().mid(0, 2), (QList<S>{S::bookmarks, S::devices}));
    perform(entry(sectionIndex(S::bookmarks), QStringLiteral("Move Section Down")));
    EXPECT_EQ(m_model->visibleSections().mid(0, 2), (QList<S>{S::devices, S::bookmarks}));
    // Hide, show, up and down cause one rebuild each, which makes 4. An action that saved twice
    // would raise the count.
    EXPECT_EQ(rebuilt.size(), 4);
}

TEST_F(SidebarActionsTest, ValuesOfTheWrongFormDoNothing)
{
    m_bookmarks.addBookmark(QStringLiteral("Music"), QStringLiteral("/srv/music"));
    load();
    QSignalSpy rebuilt(m_model.get(), &SidebarModel::outlineReloaded);
    // Several payloads are near misses that a plain conversion would accept. QVariant turns a
    // string list with exactly one element into that string, so QStringList{"Tags"} would read as
    // "Tags" and QStringList{"/srv/music"} as the path of the stored bookmark. A handler has to
    // check the payload's type before converting it.
    const QList<SidebarMenuEntry> wrong{
        command(Action::hideSection, QStringLiteral("tags")),
        command(Action::hideSection, QStringList{"Tags"}),
        command(Action::moveSectionUp, QVariant()),
        command(Action::removeBookmark, QStringList{"/srv/music"}),
        command(Action::removeSavedSearch, QUuid::createUuid().toString()),
        command(Action::toggleGroup, 3),
        command(Action::moveToGroup, QStringList{"not-a-uuid", "Work"}),
        command(Action::moveToGroup, QStringList{QUuid::createUuid().toString()}),
        command(Action::moveToNewGroup, QStringLiteral("not-a-uuid")),
        command(Action::editConnectionDetails, QUuid::createUuid()),
        command(Action::removeConnection, QVariant()),
        command(Action::hideDevice, QVariant()),
        command(Action::connect),
    };
    for (const SidebarMenuEntry& item : wrong)
        perform(item);
    EXPECT_EQ(rebuilt.size(), 0);
    EXPECT_TRUE(m_configuration->hiddenSections().isEmpty());
    EXPECT_EQ(m_bookmarks.bookmarks().size(), 1);
    EXPECT_TRUE(m_prompter.asked().isEmpty());
    EXPECT_TRUE(m_editor.shown.isEmpty());
    EXPECT_TRUE(m_calls.isEmpty());
    EXPECT_TRUE(m_delegate.calls.isEmpty());
    // The number 3 given to toggleGroup would convert to the text "3". That the key is still
    // absent shows that no group of that name was written.
    EXPECT_FALSE(m_defaults.contains(SidebarModel::collapsedGroupsKey));
}

TEST_F(SidebarActionsTest, CustomizeSidebarAsksForTheSidebarSettings)
{
    load();
    int posted = 0;
    m_center.addObserver(&m_delegate, QStringLiteral("Quillmast.OpenSidebarSettings"), nullptr,
                         [&posted](const Notification& note) {
                             EXPECT_EQ(note.object, nullptr);
                             ++posted;
                         });
    perform(entry(sectionIndex(S::connections), QStringLiteral("Customize Sidebar\u2026")));
    EXPECT_EQ(posted, 1);
}

TEST_F(SidebarActionsTest, OpenConnectAndRunDoWhatChoosingTheRowDoes)
{
    m_bookmarks.addBookmark(QStringLiteral("Music"), QStringLiteral("/srv/music"));
    m_searches.add(SavedSearch{QUuid::createUuid(), QStringLiteral("Logs"), {}, {}});
    StoredCredential web(StoredCredential::CredentialType::sftp, QStringLiteral("web"), QStringLiteral("h"),
                         22, QStringLiteral("me"));
    // The connections are a plain list in the fixture, so they are set before load() builds the
    // rows.
    m_connections = {web};
    load();
    perform(entry(rowIndex(S::bookmarks, QStringLiteral("bookmark-/srv/music")), QStringLiteral("Open")));
    perform(entry(rowIndex(S::devices, QStringLiteral("device-/")), QStringLiteral("Open")));
    perform(entry(m_model->index(0, 0, sectionIndex(S::savedSearches)), QStringLiteral("Run")));
    perform(entry(m_model->index(0, 0, sectionIndex(S::connections)), QStringLiteral("Connect")));
    EXPECT_EQ(m_delegate.calls, (QStringList{"path /srv/music", "path /", "search Logs", "connection web"}));
    // The trash row has the same "Open" title as the root device but takes another route: it ends
    // in the open-trash call, not in a "path" call to the delegate.
    perform(
        entry(rowIndex(S::devices, QStringLiteral("device-") + m_sources.trashPath), QStringLiteral("Open")));
    EXPECT_EQ(m_calls, QStringList{QStringLiteral("open trash ") + m_sources.trashPath});
}

TEST_F(SidebarActionsTest, AnOpenItemStillWorksAfterItsSectionReloaded)
{
    m_bookmarks.addBookmark(QStringLiteral("Music"), QStringLiteral("/srv/music"));
    load();
    // The entry is copied out before the store changes and performed afterwards. It must therefore
    // act on what it carries, here the bookmark's path, and not on the row it came from.
    const SidebarMenuEntry open
        = entry(rowIndex(S::bookmarks, QStringLiteral("bookmark-/srv/music")), QStringLiteral("Open"));
    m_bookmarks.addBookmark(QStringLiteral("Films"), QStringLiteral("/srv/films"));
    perform(open);
    EXPECT_EQ(m_delegate.calls, QStringList{"path /srv/music"});
}

TEST_F(SidebarActionsTest, RemovingABookmarkOrSavedSearchAsksNothingAndTheSectionReloads)
{
    m_bookmarks.addBookmark(QStringLiteral("Music"), QStringLiteral("/srv/music"));
    // A second bookmark is needed because an empty store shows starting rows: with Music alone,
    // the list after the removal would not be empty but filled with those.
    m_bookmarks.addBookmark(QStringLiteral("Films"), QStringLiteral("/srv/films"));
    const QUuid logs = QUuid::createUuid();
    m_searches.add(SavedSearch{logs, QStringLiteral("Logs"), {}, {}});
    load();
    perform(entry(rowIndex(S::bookmarks, QStringLiteral("bookmark-/srv/music")),
                  QStringLiteral("Remove Bookmark")));
    EXPECT_EQ(ids(S::bookmarks), QStringList{"bookmark-/srv/films"});
    perform(
        entry(m_model->index(0, 0, sectionIndex(S::savedSearches)), QStringLiteral("Remove Saved Search")));
    EXPECT_TRUE(m_searches.searches().empty());
    EXPECT_TRUE(ids(S::savedSearches).isEmpty());
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

TEST_F(SidebarActionsTest, RemovingAStartingRowOfAnEmptyStoreChangesNothing)
{
    load();
    // These rows are on show although the store holds no bookmark, so there is nothing behind them
    // to remove. The same ids must come back, and the attempt must not write them into the store.
    const QStringList starting = ids(S::bookmarks);
    ASSERT_FALSE(starting.isEmpty());
    perform(entry(m_model->index(0, 0, sectionIndex(S::bookmarks)), QStringLiteral("Remove Bookmark")));
    EXPECT_EQ(ids(S::bookmarks), starting);
    EXPECT_TRUE(m_bookmarks.bookmarks().isEmpty());
}

TEST_F(SidebarActionsTest, DeviceItemsHideShowAllAndEmptyTheTrash)
{
    m_hiddenDevices = {QStringLiteral("/media/stick")};
    load();
    perform(entry(rowIndex(S::devices, QStringLiteral("device-/")), QStringLiteral("Remove from Sidebar")));
    perform(entry(rowIndex(S::devices, QStringLiteral("device-") + m_sources.trashPath),
                  QStringLiteral("Empty Trash\u2026")));
    perform(entry(sectionIndex(S::devices), QStringLiteral("Show All Devices")));
    EXPECT_EQ(m_calls, (QStringList{"hide /", "empty trash", "show all devices"}));
}

TEST_F(SidebarActionsTest, TogglingAGroupStoresTheCollapsedNamesSorted)
{
    StoredCredential web(StoredCredential::CredentialType::sftp, QStringLiteral("web"), QStringLiteral("h"),
                         22, QStringLiteral("me"));
    web.group = QStringLiteral("Work");
    m_connections = {web};
    // Neither stored name belongs to a group in this test. Both must survive the toggle, so the
    // code has to add to the stored list and not rebuild it from the groups on show.
    m_defaults.set(SidebarModel::collapsedGroupsKey, QVariantList{"zeta", "Alpha"});
    load();
    const QModelIndex work = m_model->index(0, 0, sectionIndex(S::connections));
    perform(entry(work, QStringLiteral("Hide Connections")));
    EXPECT_EQ(m_defaults.value(SidebarModel::collapsedGroupsKey),
              QVariant(QVariantList{"Alpha", "Work", "zeta"}));
    // The collapsed group leaves just its own row. Once it is shown again the count is 2: the
    // group and the connection "web".
    EXPECT_EQ(ids(S::connections).size(), 1);
    perform(entry(m_model->index(0, 0, sectionIndex(S::connections)), QStringLiteral("Show Connections")));
    EXPECT_EQ(m_defaults.value(SidebarModel::collapsedGroupsKey), QVariant(QVariantList{"Alpha", "zeta"}));
    EXPECT_EQ(ids(S::connections).size(), 2);
}

}  // namespace
