/*
 * Checks how a pane's sort key, sort order, view mode and hidden-items flag are remembered and
 * brought back. Settings pass through three places: keys for each pane side, a map of entries by
 * folder, and a saved set of defaults, all kept in the fixture's defaults object. A test first
 * writes what should be there beforehand, then creates panes that share one folder store, drives
 * them through their setters or by moving between folders, and compares the pane, the store or the
 * bytes on disk. Folder entries and saved defaults count on entering a folder only while
 * rememberPerFolderSort is on.
 */
#include "Quillmast/model/pane/PerFolderSettingsStore.h"
#include "Quillmast/model/pane/RefreshTask.h"
#include "Quillmast/model/pane/ViewDefaults.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <ostream>

namespace {

using Entry = PerFolderSettingsStore::Entry;
using test::fileItem;

// The four remembered settings of a pane.
struct Settings
{
    // The initial values match what a pane shows when nothing is remembered, so a bare Settings{}
    // serves as the expected value for that state.
    SortKey sortKey = SortKey::name;
    SortOrder sortOrder = SortOrder::ascending;
    ViewMode viewMode = ViewMode::list;
    bool showHiddenFiles = false;

    // Compares all four fields, so one EXPECT_EQ on Settings also catches a change in a setting
    // the test did not mean to touch.
    bool operator==(const Settings&) const = default;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// Settings. Sort key and order have text as their raw value, the view mode a number.
void PrintTo(const Settings& s, std::ostream* os)
{
    *os << "{" << toRaw(s.sortKey).toStdString() << ", " << toRaw(s.sortOrder).toStdString() << ", view "
        << toRaw(s.viewMode) << ", hidden " << s.showHiddenFiles << "}";
}

Settings settingsOf(const PaneManager& pane)
{
    return {pane.sortKey(), pane.sortOrder(), pane.viewMode(), pane.showHiddenFiles()};
}

class ViewSettingsTest : public test::PaneFixture
{
protected:
    // One store for the test's panes, loading whatever the test stored before.
    PerFolderSettingsStore& store()
    {
        // Built on first use, and pane() counts as a use: a test that writes the stored map by
        // hand has to do so before its first pane() or store() call.
        if (!m_store)
            m_store = std::make_unique<PerFolderSettingsStore>(m_defaults);
        return *m_store;
    }
    std::unique_ptr<PaneManager> pane(const QString& path = QStringLiteral("/data"),
                                      PaneSide side = PaneSide::left)
    {
        // Each pane gets its own PaneServices value, but all of them point at the same store. The
        // pointer does not own it: panes are locals of a test and go before the fixture that holds
        // the store.
        PaneServices paneServices = services();
        paneServices.perFolderSettings = &store();
        return std::make_unique<PaneManager>(m_provider, path, side, paneServices);
    }
    void remember(bool on) { m_defaults.set("rememberPerFolderSort", on); }
    // Goes through the pane's ordinary setters, so it has their side effects too: the side's keys
    // are written and, with memory on, the shown folder gets an entry. The hidden flag can start a
    // listing, which is why settle() comes last.
    void set(PaneManager& pane, const Settings& s)
    {
        pane.setSort(s.sortKey, s.sortOrder);
        pane.setViewMode(s.viewMode);
        pane.setShowHiddenFiles(s.showHiddenFiles);
        settle(pane);
    }
    // Lets a listing that a hidden-items change started end before the pane goes.
    static void settle(PaneManager& pane)
    {
        // The task may be null, and then there is nothing to wait for.
        if (pane.refreshTask())
            QCoro::waitFor(pane.refreshTask()->waitUntilFinished());
    }
    // Flushes first so that the file holds everything set so far. Gives an empty array when the
    // file cannot be opened.
    QByteArray fileBytes() const
    {
        m_defaults.flush();
        QFile file(m_defaults.filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // One value of the defaults file on disk as {"type": ..., "value": ...}.
    QJsonObject onDisk(const QString& key) const
    {
        // A missing key or unreadable JSON ends as an empty object, so a comparison with a full
        // one fails instead of crashing.
        return QJsonDocument::fromJson(fileBytes()).object().value(key).toObject();
    }

    std::shared_ptr<test::FakeListingProvider> m_provider = std::make_shared<test::FakeListingProvider>();
    // Null until store() is called. As a member of the derived fixture it is destroyed before the
    // base fixture's defaults, from which it was built.
    std::unique_ptr<PerFolderSettingsStore> m_store;
};

// Runs without calling remember(), so only the keys of the left side may appear. A second left
// pane takes up sort and icon view from them, while hidden items start off again; a right pane
// finds nothing and shows the initial settings.
TEST_F(ViewSettingsTest, EachSideRemembersItsSortAndViewModeButNotHiddenItems)
{
    auto left = pane();
    set(*left, {SortKey::size, SortOrder::descending, ViewMode::icon, true});
    EXPECT_EQ(m_defaults.string("paneSortKey.left"), "Size");
    EXPECT_EQ(m_defaults.string("paneSortOrder.left"), "descending");
    EXPECT_EQ(m_defaults.integer("paneViewMode.left"), 1);
    for (const char* key : {"paneSortKey.right", "paneViewMode.right", "showHiddenFiles", "viewDefaults",
                            "quillmastPerFolderSettings"})
        EXPECT_FALSE(m_defaults.contains(key)) << key;
    // The file keeps the type beside the value: icon view is stored as the integer 1, not as text.
    EXPECT_EQ(onDisk("paneViewMode.left"), (QJsonObject{{"type", "integer"}, {"value", 1}}));

    EXPECT_EQ(settingsOf(*pane()), (Settings{SortKey::size, SortOrder::descending, ViewMode::icon, false}));
    EXPECT_EQ(settingsOf(*pane("/data", PaneSide::right)), Settings{});
}

// The two setters treat an equal value differently. setViewMode() returns without writing
// anything, while setShowHiddenFiles() emits no change signal but still starts a listing and
// records the flag for the folder.
TEST_F(ViewSettingsTest, AnEqualViewModeDoesNothingAndAnEqualHiddenFlagListsAgainAndIsRemembered)
{
    remember(true);
    auto p = pane();
    QSignalSpy hiddenChanged(p.get(), &PaneManager::showHiddenFilesChanged);
    QSignalSpy refreshChanged(p.get(), &PaneManager::refreshTaskChanged);
    p->setViewMode(ViewMode::list);
    EXPECT_FALSE(m_defaults.contains("paneViewMode.left"));
    EXPECT_FALSE(m_defaults.contains("quillmastPerFolderSettings"));

    p->setShowHiddenFiles(false);
    EXPECT_EQ(hiddenChanged.count(), 0);
    EXPECT_EQ(refreshChanged.count(), 1);
    // Only the flag was set, so the other three fields stay nullopt, meaning not recorded, even
    // though the pane has a sort and a view mode.
    EXPECT_EQ(store().entry("/data"), (Entry{std::nullopt, std::nullopt, std::nullopt, false}));
    settle(*p);
}

TEST_F(ViewSettingsTest, WithMemoryOnEveryChangeIsRememberedForTheShownFolder)
{
    // Each setter adds its own field to the entry of the current path, so three changes build up
    // one full entry for /data.
    remember(true);
    auto p = pane();
    p->setSort(SortKey::kind, SortOrder::descending);
    p->setViewMode(ViewMode::icon);
    p->setShowHiddenFiles(true);
    settle(*p);
    EXPECT_EQ(store().entry("/data"), (Entry{"Kind", "descending", 1, true}));
    EXPECT_EQ(m_defaults.string("paneSortKey.left"), "Kind") << "the side remembers too";

    p->setCurrentPath("/other");
    // The pane arrives with kind, descending and icon view, as /other has no entry. Toggling to
    // another key starts ascending, and only the sort is recorded: the view mode carried over from
    // /data is not copied into the new entry.
    p->toggleSort(SortKey::size);
    EXPECT_EQ(store().entry("/other"), (Entry{"Size", "ascending", std::nullopt, std::nullopt}));
    EXPECT_EQ(store().entry("/data"), (Entry{"Kind", "descending", 1, true}));

    // The switch is read when a change happens, not only when a pane is created, so it takes
    // effect on this live pane. The side's key is written either way and becomes 2 for column
    // view.
    remember(false);
    p->setViewMode(ViewMode::column);
    EXPECT_EQ(store().entry("/other")->viewMode, std::nullopt) << "memory off remembers nothing";
    EXPECT_EQ(m_defaults.integer("paneViewMode.left"), 2);
}

// What the pane shows after moving from /data (name ascending, list, no
// hidden items) to /other.
struct FolderCase
{
    // Only printed through PrintTo and not used as a test name, so it may contain spaces.
    const char* name;
    bool memoryOn;
    // Stored for /other before the pane exists; nullopt leaves the whole map unset.
    std::optional<Entry> entry;
    std::optional<ViewDefaults> savedDefaults;
    Settings expected;
};

void PrintTo(const FolderCase& c, std::ostream* os)
{
    *os << c.name;
}

class EnteringAFolder : public ViewSettingsTest, public ::testing::WithParamInterface<FolderCase>
{
};

// Moves a pane from /data to /other and checks two things: the settings it ends with, and that
// applying them leaves the defaults file byte for byte the same.
TEST_P(EnteringAFolder, AppliesItsRememberedSettingsWithoutWritingAnything)
{
    const FolderCase& c = GetParam();
    remember(c.memoryOn);
    if (c.savedDefaults)
        c.savedDefaults->save(m_defaults);
    // Written straight into the defaults, before pane() builds the store that loads it.
    if (c.entry) {
        const QJsonObject map{{"/other", c.entry->toJson()}};
        m_defaults.set("quillmastPerFolderSettings", QJsonDocument(map).toJson());
    }

    auto p = pane("/data");
    // With memory on, a new pane already takes the saved defaults. Setting it back gives every
    // case the same start, so that a change seen later must come from entering /other.
    if (c.memoryOn && c.savedDefaults)
        set(*p, Settings{});  // the defaults also apply at creation
    ASSERT_EQ(settingsOf(*p), Settings{});
    // Taken after the set() above, whose own writes would otherwise count as a difference.
    const QByteArray before = fileBytes();
    p->setCurrentPath("/other");
    settle(*p);
    EXPECT_EQ(settingsOf(*p), c.expected);
    EXPECT_EQ(fileBytes(), before) << "nothing is written back";
}

const Settings kUnchanged{};

// A sort applies only as a valid pair: Kind without an order, or Bogus with descending, leaves
// name ascending. Other fields are judged on their own, so view mode 7 is skipped while Kind
// ascending still applies. An entry shuts out the defaults as a whole: with only view mode 3
// recorded, the pane goes to columnBrowser but keeps name ascending, and does not fill the gaps
// with Size, descending and hidden items shown.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnteringAFolder,
    ::testing::Values(
        FolderCase{"memory off ignores the entry", false, Entry{"Kind", "descending", 2, true}, std::nullopt,
                   kUnchanged},
        FolderCase{"memory off ignores the defaults", false, std::nullopt,
                   ViewDefaults{"Size", "descending", 1, true}, kUnchanged},
        FolderCase{"no entry and no defaults", true, std::nullopt, std::nullopt, kUnchanged},
        FolderCase{"no entry takes the saved defaults", true, std::nullopt,
                   ViewDefaults{"Size", "descending", 1, true},
                   Settings{SortKey::size, SortOrder::descending, ViewMode::icon, true}},
        FolderCase{"defaults naming no case", true, std::nullopt, ViewDefaults{"Bogus", "sideways", 9, false},
                   kUnchanged},
        FolderCase{"a whole entry", true, Entry{"Kind", "descending", 2, true}, std::nullopt,
                   Settings{SortKey::kind, SortOrder::descending, ViewMode::column, true}},
        FolderCase{"a sort key without an order", true,
                   Entry{"Kind", std::nullopt, std::nullopt, std::nullopt}, std::nullopt, kUnchanged},
        FolderCase{"an unknown sort key", true, Entry{"Bogus", "descending", std::nullopt, std::nullopt},
                   std::nullopt, kUnchanged},
        FolderCase{"an unknown view mode", true, Entry{"Kind", "ascending", 7, std::nullopt}, std::nullopt,
                   Settings{SortKey::kind, SortOrder::ascending, ViewMode::list, false}},
        FolderCase{"the entry wins over the defaults", true,
                   Entry{std::nullopt, std::nullopt, 3, std::nullopt},
                   ViewDefaults{"Size", "descending", 1, true},
                   Settings{SortKey::name, SortOrder::ascending, ViewMode::columnBrowser, false}}));

// Two sources meet at creation. The folder's entry gives Size descending and beats the side's
// Kind; the entry has no view mode, so the side's 1 stands and the pane shows icons.
TEST_F(ViewSettingsTest, CreationAppliesTheStartFolderWithoutWritingTheRestoredValuesBack)
{
    remember(true);
    m_defaults.set("paneSortKey.left", QStringLiteral("Kind"));
    m_defaults.set("paneViewMode.left", 1);
    store().setSort("Size", "descending", "/start");
    const QByteArray before = fileBytes();

    auto p = pane("/start");
    EXPECT_EQ(settingsOf(*p), (Settings{SortKey::size, SortOrder::descending, ViewMode::icon, false}));
    EXPECT_EQ(fileBytes(), before);
    // The icon view came from the side and must not slip into the folder's entry.
    EXPECT_EQ(store().entry("/start"), (Entry{"Size", "descending", std::nullopt, std::nullopt}));
}

// /data has neither an entry nor saved defaults to fall back on, so going back keeps the icon view
// picked up in /docs instead of returning to list. Merely visiting /data creates no entry for it.
TEST_F(ViewSettingsTest, NavigationAppliesTheFolderAndAFolderWithoutAnEntryKeepsTheSettings)
{
    remember(true);
    m_provider->setFolder("/data", {{fileItem("a")}});
    m_provider->setFolder("/docs", {{fileItem("b", 0, false, "/docs")}});
    store().setViewMode(1, "/docs");
    auto p = pane("/data");
    QCoro::waitFor(p->navigate("/docs"));
    EXPECT_EQ(p->viewMode(), ViewMode::icon);
    QCoro::waitFor(p->goBack());
    EXPECT_EQ(p->currentPath(), "/data");
    EXPECT_EQ(p->viewMode(), ViewMode::icon);
    EXPECT_EQ(store().entry("/data"), std::nullopt);
}

TEST_F(ViewSettingsTest, UsingTheRightPaneAsDefaultsRewritesBothSidesButChangesNoOtherPane)
{
    remember(true);
    store().setViewMode(0, "/r");
    auto left = pane("/l", PaneSide::left);
    auto right = pane("/r", PaneSide::right);
    set(*left, {SortKey::kind, SortOrder::descending, ViewMode::icon, false});
    set(*right, {SortKey::size, SortOrder::ascending, ViewMode::column, true});
    // Taken after set(), so it holds the right pane's final settings and any later difference
    // comes from saving the defaults.
    const std::optional<Entry> rightEntry = store().entry("/r");

    right->saveViewSettingsAsDefaults();

    // The defaults are one data value whose bytes are a JSON object, hence the second parse.
    const QJsonObject saved = QJsonDocument::fromJson(*m_defaults.data("viewDefaults")).object();
    EXPECT_EQ(
        saved,
        (QJsonObject{
            {"sortKey", "Size"}, {"sortOrder", "ascending"}, {"viewMode", 2}, {"showHiddenFiles", true}}));
    for (const char* side : {"left", "right"}) {
        EXPECT_EQ(m_defaults.string(QStringLiteral("paneSortKey.%1").arg(side)), "Size") << side;
        EXPECT_EQ(m_defaults.string(QStringLiteral("paneSortOrder.%1").arg(side)), "ascending") << side;
        EXPECT_EQ(m_defaults.integer(QStringLiteral("paneViewMode.%1").arg(side)), 2) << side;
    }
    EXPECT_EQ(onDisk("viewDefaults").value("type"), "data");
    EXPECT_EQ(onDisk("paneSortKey.left"), (QJsonObject{{"type", "string"}, {"value", "Size"}}));
    EXPECT_EQ(onDisk("showHiddenFiles"), (QJsonObject{{"type", "boolean"}, {"value", true}}));

    // The left side's keys now say Size, yet the open left pane keeps its own sort and view. The
    // new values reach only panes created later, such as the one on /elsewhere below, which has no
    // entry of its own.
    EXPECT_EQ(settingsOf(*left), (Settings{SortKey::kind, SortOrder::descending, ViewMode::icon, false}));
    EXPECT_EQ(store().entry("/r"), rightEntry) << "folder entries are not touched";
    EXPECT_EQ(settingsOf(*pane("/elsewhere")),
              (Settings{SortKey::size, SortOrder::ascending, ViewMode::column, true}))
        << "a new pane starts with them";
}

// Restoring on /data after the pane was set to kind, descending, icon view
// and hidden items shown.
struct RestoreCase
{
    const char* name;
    bool memoryOn;
    // A value for the separate showHiddenFiles key; nullopt leaves the key unset.
    std::optional<bool> hiddenFlag;
    std::optional<ViewDefaults> savedDefaults;
    Settings expected;
};

void PrintTo(const RestoreCase& c, std::ostream* os)
{
    *os << c.name;
}

class RestoringDefaults : public ViewSettingsTest, public ::testing::WithParamInterface<RestoreCase>
{
};

// Restoring acts as an ordinary change for the side's keys, but removes the folder's entry instead
// of updating it, whether memory is on or off.
TEST_P(RestoringDefaults, AppliesTheEffectiveDefaultsAndForgetsTheFolder)
{
    const RestoreCase& c = GetParam();
    remember(c.memoryOn);
    if (c.hiddenFlag)
        m_defaults.set("showHiddenFiles", *c.hiddenFlag);
    auto p = pane("/data");
    if (c.savedDefaults)
        c.savedDefaults->save(m_defaults);
    set(*p, {SortKey::kind, SortOrder::descending, ViewMode::icon, true});
    // With memory off, set() records nothing, so the entry is put in directly to give every case
    // something to forget.
    store().setViewMode(1, "/data");

    p->restoreDefaultViewSettings();
    settle(*p);
    EXPECT_EQ(settingsOf(*p), c.expected);
    EXPECT_EQ(store().entry("/data"), std::nullopt);
    // A second store built from the same defaults sees only what was written out, not the first
    // store's state in memory.
    EXPECT_EQ(PerFolderSettingsStore(m_defaults).entry("/data"), std::nullopt) << "forgotten in the file too";
    EXPECT_EQ(m_defaults.string("paneSortKey.left"), toRaw(c.expected.sortKey)) << "an ordinary change";
    EXPECT_EQ(m_defaults.integer("paneViewMode.left"), toRaw(c.expected.viewMode));
}

// Without saved defaults the initial settings apply, with hidden items taken from the separate
// flag. Saved values are checked one by one, unlike the sort of a folder entry: in the last case
// Bogus and 7 are skipped, so kind and icon stay, while ascending and the hidden flag are applied.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestoringDefaults,
    ::testing::Values(RestoreCase{"none saved, flag absent", false, std::nullopt, std::nullopt, Settings{}},
                      RestoreCase{"none saved, flag on", true, true, std::nullopt,
                                  Settings{SortKey::name, SortOrder::ascending, ViewMode::list, true}},
                      RestoreCase{"saved defaults", true, std::nullopt,
                                  ViewDefaults{"Size", "ascending", 2, false},
                                  Settings{SortKey::size, SortOrder::ascending, ViewMode::column, false}},
                      RestoreCase{"saved values naming no case keep the pane's", false, std::nullopt,
                                  ViewDefaults{"Bogus", "ascending", 7, true},
                                  Settings{SortKey::kind, SortOrder::ascending, ViewMode::icon, true}}));

TEST_F(ViewSettingsTest, TheShownFolderOutlastsFoldersWrittenLaterByTheOtherPane)
{
    remember(true);
    QStringList members{R"("/data":{"viewMode":1})"};
    // Starts at 1 because /data takes the first place, so the map is exactly full with maxEntries
    // members.
    for (int i = 1; i < PerFolderSettingsStore::maxEntries; ++i)
        members.append(QStringLiteral("\"/f%1\":{}").arg(i));
    m_defaults.set("quillmastPerFolderSettings", "{" + members.join(',').toUtf8() + "}");
    auto left = pane("/data", PaneSide::left);
    auto right = pane("/other", PaneSide::right);

    // Adds one entry to a full map, so one has to go. /data comes first in the map, but the left
    // pane entered it, which counts as use; /f1 is dropped in its place.
    right->setViewMode(ViewMode::column);
    const QJsonObject stored
        = QJsonDocument::fromJson(*m_defaults.data("quillmastPerFolderSettings")).object();
    EXPECT_EQ(stored.size(), PerFolderSettingsStore::maxEntries);
    EXPECT_TRUE(stored.contains("/data")) << "entering the folder used it";
    EXPECT_TRUE(stored.contains("/other"));
    EXPECT_FALSE(stored.contains("/f1"));
}

}  // namespace
