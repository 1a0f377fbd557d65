/*
 * Compares the context menu built for a sidebar index with an expected list of entry texts, then
 * checks the payload, shortcut and row that single entries carry. Each case first fills the
 * fixture's stores and defaults, then load() builds the model, and only then is the index looked
 * up and its menu read. In the expected lists "---" is a separator, "Title>[a|b]" is a submenu
 * with its entries, and a leading check mark is the ticked choice.
 */
#include "tests/Quillmast/sidebar/SidebarActionsFixture.h"

#include "Quillmast/model/sidebar/SidebarItem.h"

#include <functional>

namespace {

using S = SidebarSection;

const QString kId = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");

// Only name and group vary between the connections here. A group of std::nullopt means the
// connection belongs to no group, so its row comes before the group headers.
StoredCredential connection(const QString& name, const std::optional<QString>& group)
{
    StoredCredential credential(StoredCredential::CredentialType::sftp, name, QStringLiteral("h"), 22,
                                QStringLiteral("me"));
    credential.group = group;
    return credential;
}

struct MenuCase
{
    // Becomes the last part of the test's name, so it must be unique in the list and hold only
    // letters, digits and underscores.
    const char* name;
    // Left empty when the default state will do; the test body checks for that before calling it.
    std::function<void(test::SidebarActionsFixture&)> setUp;
    // Called without a check, so each case must supply one. It runs after load(), because an index
    // belongs to the model that made it.
    std::function<QModelIndex(test::SidebarActionsFixture&)> at;
    // An empty list means that the index offers no menu entries at all.
    QStringList expected;
};

// WithParamInterface adds only GetParam(), and ::testing::Test has to come from the fixture;
// TestWithParam would bring in a second Test base.
class SidebarMenuPlanTest : public test::SidebarActionsFixture, public ::testing::WithParamInterface<MenuCase>
{
};

// Writes the hidden list straight into the defaults, so it must run before load(). With bookmarks
// kept, the other five sections are stored as hidden and neither move entry is left in the menu.
void hideAllBut(test::SidebarActionsFixture& fixture, S kept)
{
    QVariantList hidden;
    for (S section : allSidebarSections()) {
        if (section != kept)
            hidden.append(toRaw(section));
    }
    fixture.m_defaults.set(SidebarConfiguration::hiddenKey, hidden);
}

QModelIndex section(test::SidebarActionsFixture& f, S which)
{
    return f.sectionIndex(which);
}

// Closes the menu of each section heading in the cases below; the menus of rows do not have it.
const QString customize = QStringLiteral("Customize Sidebar\u2026");

TEST_P(SidebarMenuPlanTest, OffersTheItemsOfTheHeadingOrRow)
{
    // Calling an empty std::function throws std::bad_function_call, hence the check.
    if (GetParam().setUp)
        GetParam().setUp(*this);
    // Placed between the two callbacks on purpose: a row such as "recent-/srv/a" exists only if
    // its stored value was there when the model was built.
    load();
    EXPECT_EQ(menu(GetParam().at(*this)), GetParam().expected);
}

// With the default order Devices is first and Saved Searches last, so each of their menus lacks
// one of the two move entries. The lambda at the end replaces gtest's numeric suffix with the name
// of the case.
INSTANTIATE_TEST_SUITE_P(
    Menus, SidebarMenuPlanTest,
    ::testing::Values(
        MenuCase{"EmptySpace", {}, [](auto&) { return QModelIndex(); }, {}},
        MenuCase{"RecentFolder",
                 [](auto& f) { f.m_defaults.set(SidebarModel::recentFoldersKey, QVariantList{"/srv/a"}); },
                 [](auto& f) { return f.rowIndex(S::recentFolders, "recent-/srv/a"); },
                 {}},
        MenuCase{"Tag", {}, [](auto& f) { return f.rowIndex(S::tags, "tag-Red"); }, {}},
        MenuCase{"FirstSectionCannotMoveUp",
                 {},
                 [](auto& f) { return section(f, S::devices); },
                 {"Hide \u201cDevices\u201d Section", "Move Section Down", "---", customize}},
        MenuCase{"LastSectionCannotMoveDown",
                 {},
                 [](auto& f) { return section(f, S::savedSearches); },
                 {"Hide \u201cSaved Searches\u201d Section", "Move Section Up", "---", customize}},
        MenuCase{"MiddleSectionMovesBothWays",
                 {},
                 [](auto& f) { return section(f, S::tags); },
                 {"Hide \u201cTags\u201d Section", "Move Section Up", "Move Section Down", "---", customize}},
        MenuCase{"SingleVisibleSectionShowsTheHiddenInOrder",
                 [](auto& f) { hideAllBut(f, S::bookmarks); },
                 [](auto& f) { return section(f, S::bookmarks); },
                 {"Hide \u201cBookmarks\u201d Section", "---",
                  "Show Section>[Devices|Recent Folders|Tags|Connections|Saved Searches]", "---", customize}},
        MenuCase{"HiddenSectionsFollowTheStoredOrder",
                 [](auto& f) {
                     // Tags stands before Bookmarks here but is hidden, so Bookmarks is the first
                     // visible section and gets no "Move Section Up".
                     f.m_defaults.set(SidebarConfiguration::orderKey,
                                      QVariantList{"Tags", "Bookmarks", "Recent Folders", "Devices",
                                                   "Connections", "Saved Searches"});
                     // Names Devices before Tags, the reverse of the stored order. The submenu
                     // reads Tags, then Devices, which shows that it follows the order key and not
                     // this list.
                     f.m_defaults.set(SidebarConfiguration::hiddenKey, QVariantList{"Devices", "Tags"});
                 },
                 [](auto& f) { return section(f, S::bookmarks); },
                 {"Hide \u201cBookmarks\u201d Section", "Move Section Down", "---",
                  "Show Section>[Tags|Devices]", "---", customize}},
        MenuCase{"DevicesWithAHiddenDeviceOffersShowAll",
                 [](auto& f) { f.m_hiddenDevices = {"/media/stick"}; },
                 [](auto& f) { return section(f, S::devices); },
                 {"Hide \u201cDevices\u201d Section", "Move Section Down", "---", "Show All Devices", "---",
                  customize}},
        MenuCase{
            "OnlyDevicesOffersShowAll",
            [](auto& f) { f.m_hiddenDevices = {"/media/stick"}; },
            [](auto& f) { return section(f, S::bookmarks); },
            {"Hide \u201cBookmarks\u201d Section", "Move Section Up", "Move Section Down", "---", customize}},
        MenuCase{"TrashRow",
                 {},
                 [](auto& f) { return f.rowIndex(S::devices, "device-" + f.m_sources.trashPath); },
                 {"Open", "---", "Empty Trash\u2026", "---", "Remove from Sidebar"}},
        MenuCase{"OtherDeviceRow",
                 {},
                 [](auto& f) { return f.rowIndex(S::devices, "device-/"); },
                 {"Open", "---", "Remove from Sidebar"}},
        MenuCase{"Bookmark",
                 [](auto& f) { f.m_bookmarks.addBookmark("Music", "/srv/music"); },
                 [](auto& f) { return f.rowIndex(S::bookmarks, "bookmark-/srv/music"); },
                 {"Open", "---", "Remove Bookmark"}},
        MenuCase{"SavedSearch",
                 [](auto& f) {
                     // The id is random, so the case finds the row by its position, 0, instead of
                     // by an id text.
                     f.m_searches.add(SavedSearch{QUuid::createUuid(), "Logs", {}, {}});
                 },
                 [](auto& f) { return f.m_model->index(0, 0, f.sectionIndex(S::savedSearches)); },
                 {"Run", "---", "Remove Saved Search"}},
        MenuCase{"ConnectionWithNoGroupAnywhere",
                 [](auto& f) { f.m_connections = {connection("web", std::nullopt)}; },
                 [](auto& f) { return f.m_model->index(0, 0, f.sectionIndex(S::connections)); },
                 {"Connect", "---", "Edit Details\u2026",
                  "Move to Group>[\u2713No Group|---|New Group\u2026]", "Remove"}},
        MenuCase{"ConnectionInAGroupChecksIt",
                 [](auto& f) {
                     // Groups are sorted by name, so the rows are the Home header, nas, the Work
                     // header and web. That makes web row 3, although it is first in this list.
                     f.m_connections = {connection("web", QStringLiteral("Work")),
                                        connection("nas", QStringLiteral("Home"))};
                 },
                 [](auto& f) { return f.m_model->index(3, 0, f.sectionIndex(S::connections)); },
                 {"Connect", "---", "Edit Details\u2026",
                  "Move to Group>[No Group|---|Home|\u2713Work|---|New Group\u2026]", "Remove"}},
        MenuCase{"ExpandedGroup",
                 [](auto& f) { f.m_connections = {connection("web", QStringLiteral("Work"))}; },
                 [](auto& f) { return f.m_model->index(0, 0, f.sectionIndex(S::connections)); },
                 {"Hide Connections", "---", "Rename Group\u2026", "Ungroup"}},
        MenuCase{"CollapsedGroup",
                 [](auto& f) {
                     f.m_connections = {connection("web", QStringLiteral("Work"))};
                     // Collapsed groups are stored by name. The same header as in the case before
                     // now offers "Show Connections" instead of "Hide Connections".
                     f.m_defaults.set(SidebarModel::collapsedGroupsKey, QVariantList{"Work"});
                 },
                 [](auto& f) { return f.m_model->index(0, 0, f.sectionIndex(S::connections)); },
                 {"Show Connections", "---", "Rename Group\u2026", "Ungroup"}}),
    [](const ::testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

// Kept apart from the parameterised suite so that its test runs once and needs no MenuCase.
class SidebarMenuPayloadTest : public test::SidebarActionsFixture
{
};

// The form of a payload depends on the action: a section's title, the path of a bookmark or
// device, a connection's id text, or a pair of id and group name for a move to a group.
TEST_F(SidebarMenuPayloadTest, ItemsCarryWhatTheirActionsRead)
{
    StoredCredential web = connection("web", QStringLiteral("Work"));
    // A fixed id, while the expectations below still use idText(), so they hold whatever text form
    // the credential gives it.
    web.id = QUuid::fromString(kId);
    StoredCredential bare = connection("bare", std::nullopt);
    m_connections = {web, bare};
    m_bookmarks.addBookmark(QStringLiteral("Music"), QStringLiteral("/srv/music"));
    load();
    EXPECT_EQ(entry(sectionIndex(S::tags), QStringLiteral("Hide \u201cTags\u201d Section")).payload,
              QVariant(QStringLiteral("Tags")));
    EXPECT_EQ(entry(rowIndex(S::bookmarks, QStringLiteral("bookmark-/srv/music")),
                    QStringLiteral("Remove Bookmark"))
                  .payload,
              QVariant(QStringLiteral("/srv/music")));
    EXPECT_EQ(entry(rowIndex(S::devices, QStringLiteral("device-/")), QStringLiteral("Remove from Sidebar"))
                  .payload,
              QVariant(QStringLiteral("/")));
    // The ungrouped "bare" is row 0, the Work header row 1 and web row 2.
    const QModelIndex webRow = m_model->index(2, 0, sectionIndex(S::connections));
    // Stops the test if the row order ever changes; otherwise the payload checks below would
    // compare another row.
    ASSERT_EQ(webRow.data().toString(), QStringLiteral("web"));
    EXPECT_EQ(entry(webRow, QStringLiteral("Work")).payload, QVariant(QStringList{web.idText(), "Work"}));
    // Leaving a group is sent as an empty second text, so the list has two elements for each
    // existing choice in the submenu.
    EXPECT_EQ(entry(webRow, QStringLiteral("No Group")).payload, QVariant(QStringList{web.idText(), ""}));
    // Carries the id alone, with no group name beside it.
    EXPECT_EQ(entry(webRow, QStringLiteral("New Group\u2026")).payload, QVariant(web.idText()));
    EXPECT_EQ(entry(webRow, QStringLiteral("Remove")).payload, QVariant(web.idText()));
    const SidebarMenuEntry empty
        = entry(rowIndex(S::devices, QStringLiteral("device-") + m_sources.trashPath),
                QStringLiteral("Empty Trash\u2026"));
    EXPECT_EQ(empty.shortcut, QStringLiteral("Ctrl+Shift+Backspace"));
    // Compares addresses: the entry refers to the very item that the model holds for this row, not
    // to an equal copy.
    EXPECT_EQ(entry(webRow, QStringLiteral("Connect")).row.get(), m_model->itemAt(webRow));
}

}  // namespace
