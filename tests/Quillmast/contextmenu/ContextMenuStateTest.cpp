/*
 * Builds panes from fake or real listings, takes a ContextMenuState from a pane's rows, its
 * location and a clicked row, and checks which items, application paths, web addresses and traits
 * the state holds. The parameterized part goes one step further: it hands the state to
 * ContextMenuPlan and compares the titles of the resulting rows. Row numbers index the pane's
 * filtered list, so tests look them up once the rows are in place and before they select or click.
 * A clicked row of -1 stands for a click on no row.
 */
#include "Quillmast/model/contextmenu/ContextMenuState.h"

#include "Quillmast/model/connections/StoredCredential.h"
#include "Quillmast/model/contextmenu/ContextMenuPlan.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/appremover/AppSandbox.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "TessalCore/local/LocalProvider.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace {

class ContextMenuStateTest : public test::PaneFixture
{
protected:
    std::unique_ptr<PaneManager> pane()
    {
        // The pane adds the parent entry of /data itself.
        return paneWithRows({test::fileItem(QStringLiteral("a.txt")), test::fileItem(QStringLiteral("b.txt")),
                             test::fileItem(QStringLiteral("sub"), 0, true)});
    }
    // Finds the parent entry by its flag instead of assuming row 0, so the tests do not depend on
    // where sorting puts it. The result is -1 when there is none, which a caller must rule out
    // before using it as a row.
    static int parentRow(const PaneManager& pane)
    {
        const QList<FileItem>& rows = pane.filteredItems();
        for (int row = 0; row < rows.size(); ++row) {
            if (rows.at(row).isParentDirectoryEntry())
                return row;
        }
        return -1;
    }
};

// The parent folder must never be what Delete or Move acts on.
TEST_F(ContextMenuStateTest, ThePressOnTheParentEntryActsOnNothingOrOnTheSelection)
{
    const std::unique_ptr<PaneManager> panel = pane();
    const int parent = parentRow(*panel);
    // Without this check a missing parent entry would send -1 to of(), which also gives an empty
    // area, and the first half would pass without having pressed the parent entry.
    ASSERT_GE(parent, 0);

    // With nothing selected, a press on the parent entry counts as a press on the empty area.
    const ContextMenuState alone = ContextMenuState::of(panel->rows(), panel->location(), parent, nullptr);
    EXPECT_TRUE(alone.emptyArea);
    EXPECT_TRUE(alone.items.isEmpty());

    // With b.txt selected, the same press yields the selection, and the parent entry still does
    // not join the items.
    panel->setSelectedIndices({rowOf(*panel, QStringLiteral("b.txt"))});
    const ContextMenuState withSelection
        = ContextMenuState::of(panel->rows(), panel->location(), parent, nullptr);
    EXPECT_FALSE(withSelection.emptyArea);
    EXPECT_EQ(test::names(withSelection.items), QStringList{QStringLiteral("b.txt")});
}

// The list is all or nothing: a desktop entry with an AppImage gives both paths, but a desktop
// entry with a text file gives an empty list rather than the one path that qualifies.
TEST_F(ContextMenuStateTest, ApplicationPathsNeedEveryItemToBeAnApplicationOnTheLocalDisk)
{
    test::AppSandbox sandbox;
    const QString entry = sandbox.entry(sandbox.home() + "/Foo.desktop", "Type=Application\nName=Foo\n");
    const QString image = sandbox.appImage(sandbox.home() + "/Tool.AppImage");
    sandbox.file(sandbox.home() + "/notes.txt", 3);
    auto local = makePane(std::make_shared<LocalProvider>(QStringLiteral("/")), sandbox.home());
    // The listing is a coroutine. Waiting for it here makes the rows exist before rowOf looks for
    // them.
    QCoro::waitFor(local->refresh());

    local->setSelectedIndices({rowOf(*local, "Foo.desktop"), rowOf(*local, "Tool.AppImage")});
    QStringList paths = ContextMenuState::of(local->rows(), local->location(), -1, nullptr).applicationPaths;
    // The order of the paths is not part of the check, so they are sorted; Foo.desktop then comes
    // before Tool.AppImage.
    paths.sort();
    EXPECT_EQ(paths, (QStringList{entry, image}));

    local->setSelectedIndices({rowOf(*local, "Foo.desktop"), rowOf(*local, "notes.txt")});
    EXPECT_TRUE(
        ContextMenuState::of(local->rows(), local->location(), -1, nullptr).applicationPaths.isEmpty());

    // A pane of another provider showing the same paths lists none.
    const std::unique_ptr<PaneManager> server = paneWithRows({test::fileItem("Foo.desktop", 0, false, sandbox.home())}, sandbox.home());
    // Foo.desktop counted as an application in the local pane above, so the empty list here comes
    // from the pane's provider and not from the item.
    server->setSelectedIndices({rowOf(*server, "Foo.desktop")});
    EXPECT_TRUE(
        ContextMenuState::of(server->rows(), server->location(), -1, nullptr).applicationPaths.isEmpty());
}

// Presses b.txt while a.txt and sub are selected. The pressed row neither replaces the selection
// nor joins it.
TEST_F(ContextMenuStateTest, TheSelectionWinsOverTheClickedRow)
{
    const std::unique_ptr<PaneManager> panel = pane();
    panel->setSelectedIndices({rowOf(*panel, QStringLiteral("a.txt")), rowOf(*panel, QStringLiteral("sub"))});
    const ContextMenuState state = ContextMenuState::of(panel->rows(), panel->location(),
                                                        rowOf(*panel, QStringLiteral("b.txt")), nullptr);
    QStringList chosen = test::names(state.items);
    chosen.sort();
    EXPECT_EQ(chosen, (QStringList{QStringLiteral("a.txt"), QStringLiteral("sub")}));
}

TEST_F(ContextMenuStateTest, AnUnselectedRowOrNoRowChoosesThatRowOrNothing)
{
    const std::unique_ptr<PaneManager> panel = pane();
    const ContextMenuState row = ContextMenuState::of(panel->rows(), panel->location(),
                                                      rowOf(*panel, QStringLiteral("a.txt")), nullptr);
    EXPECT_FALSE(row.emptyArea);
    // singleItem() is dereferenced on the next line, so the test has to stop here if it is empty.
    ASSERT_TRUE(row.singleItem());
    EXPECT_EQ(row.singleItem()->name(), QStringLiteral("a.txt"));

    // Both values lie outside the list: -1 is before the first row and size() is one past the last
    // valid index. Each must act as a press on no row instead of reading out of range.
    for (const int none : {-1, int(panel->filteredItems().size())}) {
        const ContextMenuState empty = ContextMenuState::of(panel->rows(), panel->location(), none, nullptr);
        EXPECT_TRUE(empty.emptyArea) << none;
        EXPECT_TRUE(empty.items.isEmpty()) << none;
    }
}

TEST_F(ContextMenuStateTest, WebAddressesComeFromTheSavedConnectionsBaseURL)
{
    const std::unique_ptr<PaneManager> panel = pane();
    StoredCredential credential(StoredCredential::CredentialType::sftp, QStringLiteral("Site"),
                                QStringLiteral("example.org"), 22, QStringLiteral("web"));
    // The blanks around the URL are deliberate: the expected addresses contain none, so they must
    // be trimmed before a path is appended.
    credential.baseURL = QStringLiteral("  https://example.org/site ");
    credential.baseURLRoot = QStringLiteral("/var/www");
    panel->showProvider(std::make_shared<test::FakeListingProvider>(), QStringLiteral("/var/www"),
                        credential);
    panel->setItems({test::fileItem(QStringLiteral("a b.html"), 0, false, QStringLiteral("/var/www")),
                     test::fileItem(QStringLiteral("docs"), 0, true, QStringLiteral("/var/www"))});
    // Sorting and filtering decide which row an item gets, so this comes before rowOf turns names
    // into row numbers.
    panel->applySortAndFilter();
    panel->setSelectedIndices(
        {rowOf(*panel, QStringLiteral("a b.html")), rowOf(*panel, QStringLiteral("docs"))});

    const ContextMenuState state = ContextMenuState::of(panel->rows(), panel->location(), -1, nullptr);
    ASSERT_TRUE(state.webURLs);
    QStringList urls;
    // FullyEncoded keeps the blank as %20; the default form of toString() would show it as a plain
    // blank.
    for (const QUrl& url : *state.webURLs)
        urls.append(url.toString(QUrl::FullyEncoded));
    urls.sort();
    EXPECT_EQ(urls,
              (QStringList{QStringLiteral("https://example.org/site/a%20b.html"),
                           QStringLiteral("https://example.org/site/docs/")}));

    // One item outside the published folder: no address for the set.
    panel->setItems({test::fileItem(QStringLiteral("a b.html"), 0, false, QStringLiteral("/var/www")),
                     test::fileItem(QStringLiteral("secret"), 0, false, QStringLiteral("/etc"))});
    panel->applySortAndFilter();
    panel->setSelectedIndices(
        {rowOf(*panel, QStringLiteral("a b.html")), rowOf(*panel, QStringLiteral("secret"))});
    EXPECT_FALSE(ContextMenuState::of(panel->rows(), panel->location(), -1, nullptr).webURLs);
}

// With no traits declared, the state must equal a default-constructed ProviderTraits and must not
// offer to share links.
TEST_F(ContextMenuStateTest, APaneOfAProviderWithoutTraitsClaimsNone)
{
    const std::unique_ptr<PaneManager> panel = pane();
    EXPECT_EQ(ContextMenuState::of(panel->rows(), panel->location(), -1, nullptr).traits, ProviderTraits());
    EXPECT_FALSE(ContextMenuState::of(panel->rows(), panel->location(), -1, nullptr).canShareLinks);
}

// A provider the model has never heard of gets the rows its declared
// traits open, with no change to the menu's code.
struct DeclaredCase
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores, as GoogleTest demands.
    const char* name;
    ProviderTraits traits;
    // Titles joined by '|', each compared with whole row titles, key hints included. Mind the
    // endings: "Delete…" has one ellipsis character, while "Set Permissions..." has three dots.
    const char* present;
    // Titles that must not appear, in the same form. A misspelt title passes unnoticed here, so
    // copy it exactly from a case where it is present.
    const char* absent;
};

// GoogleTest finds this function by argument-dependent lookup and prints the name in its messages;
// otherwise it would dump the struct's bytes.
void PrintTo(const DeclaredCase& c, std::ostream* os)
{
    *os << c.name;
}

// Uses WithParamInterface rather than TestWithParam because the fixture already brings in the
// ::testing::Test base, and a second one would make it ambiguous.
class DeclaredTraitsTest : public ContextMenuStateTest, public ::testing::WithParamInterface<DeclaredCase>
{
};

TEST_P(DeclaredTraitsTest, TheMenuFollowsTheTraitsTheProviderDeclares)
{
    auto provider = std::make_shared<test::FakeListingProvider>();
    // Set before the pane is made, so the pane never sees this provider without its traits.
    provider->declaredTraits = GetParam().traits;
    const std::unique_ptr<PaneManager> panel = makePane(provider);
    panel->setItems({test::fileItem(QStringLiteral("a.txt"))});
    panel->applySortAndFilter();

    const ContextMenuState state = ContextMenuState::of(panel->rows(), panel->location(),
                                                        rowOf(*panel, QStringLiteral("a.txt")), nullptr);
    EXPECT_EQ(state.traits, GetParam().traits);
    // The predicate answers true for every command, so the presence of a row depends on the state
    // alone.
    const QStringList rows = outline(ContextMenuPlan::rows(state, [](CommandId) { return true; }));
    // Splitting an empty text yields one empty title, so a case needs at least one real title in
    // present.
    for (const QString& title : QString::fromUtf8(GetParam().present).split(QLatin1Char('|')))
        EXPECT_TRUE(rows.contains(title)) << title.toStdString();
    for (const QString& title : QString::fromUtf8(GetParam().absent).split(QLatin1Char('|')))
        EXPECT_FALSE(rows.contains(title)) << title.toStdString();
}

// Traits that a case leaves out keep their defaults, so each case shows what the named ones
// change. The first two both set permissions, but only the local disk gets "Move to Trash" in
// place of "Delete…".
INSTANTIATE_TEST_SUITE_P(
    Providers, DeclaredTraitsTest,
    ::testing::Values(DeclaredCase{"LocalDiskLike",
                                   {.isLocalDisk = true, .usesLocalPaths = true, .setsPermissions = true},
                                   "Move to Trash|Set Permissions...|Duplicate|Show in File Manager",
                                   "Delete…"},
                      DeclaredCase{"ServerThatSetsPermissions",
                                   {.setsPermissions = true},
                                   "Delete…|Set Permissions...",
                                   "Move to Trash|Duplicate|Tags…"},
                      DeclaredCase{"PlainServer",
                                   {},
                                   "Delete…|Move to Other Pane (F6)",
                                   "Set Permissions...|Move to Trash"},
                      DeclaredCase{"PluginLike",
                                   {.isPluginFileSystem = true},
                                   "Copy to Other Pane (F5)",
                                   "Move to Other Pane (F6)|Delete…"},
                      DeclaredCase{"ArchiveThatExtracts",
                                   {.isArchive = true, .extractsToOtherPane = true},
                                   "Extract to Other Pane...",
                                   "Move to Trash"}),
    [](const ::testing::TestParamInfo<DeclaredCase>& info) { return std::string(info.param.name); });

}  // namespace
