/*
 * Exercises how the file list's column layout is loaded, changed, saved and announced, and pins
 * the names, titles, minimum widths and sort keys of the column kinds. The fixture supplies a
 * temporary defaults store and a notification center that the configurations of one test share, so
 * building a second configuration acts as a reload. Results are read from the object itself, from
 * a freshly opened copy of the defaults file and from the number of posted notifications. Much of
 * the weight lies on what must not happen: no write for a change without effect, and no post for a
 * new width or visible order.
 */
#include "Quillmast/model/columns/ColumnConfiguration.h"

#include "tests/support/QtPrinters.h"

#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace columnConfigurationTest {

namespace {

// Several tests assert that nothing is stored under this key. Those checks would pass without
// testing anything if it differed from the key the configuration writes.
const QString kKey = QStringLiteral("FileListColumnConfiguration");
// The observer counts posts under this name. With a wrong name the checks for zero posts would
// still pass, and the failures would appear just where a post is expected.
const QString kChanged = QStringLiteral("Quillmast.ColumnVisibilityChanged");

// Keeps order and duplicates but drops visibility and width, so a test can compare the sequence
// alone.
QList<FileColumn> kinds(const QList<ColumnConfig>& configs)
{
    QList<FileColumn> result;
    for (const ColumnConfig& config : configs)
        result.append(config.column);
    return result;
}

class ColumnConfigurationTest : public ::testing::Test
{
protected:
    ColumnConfigurationTest()
        : m_defaults(std::make_unique<UserDefaults>(m_dir(QStringLiteral("defaults.json"))))
        , m_token(m_center.addObserver(kChanged, nullptr, [this](const Notification& note) {
            ++m_posts;
            // The check runs inside the callback, so it covers the posts of whichever test is
            // running, without the tests having to repeat it.
            EXPECT_EQ(note.object, nullptr);
        }))
    {
    }

    // A second call builds from the same m_defaults and so sees what an earlier configuration
    // stored there. Tests use this to imitate a reload without reopening the file.
    std::unique_ptr<ColumnConfiguration> makeConfiguration()
    {
        return std::make_unique<ColumnConfiguration>(*m_defaults, m_center);
    }

    // The stored value as a later start of the application reads it.
    QVariant storedAfterRestart() const
    {
        // Opens a second UserDefaults on the same file, so a value held just in the memory of
        // m_defaults is not seen. An assertion made right after a change therefore needs the
        // change to be on disk already.
        return UserDefaults(m_dir(QStringLiteral("defaults.json"))).value(kKey);
    }
    std::optional<QList<ColumnConfig>> decodedAfterRestart() const
    {
        // An absent value turns into an empty byte array before decoding. Comparing the returned
        // optional with a plain list succeeds when it holds a value and the lists are equal, so a
        // failed decode cannot pass for a match.
        return ColumnConfig::decodeList(storedAfterRestart().toByteArray());
    }

    // The declaration order of these members matters. m_defaults needs the path from m_dir, and
    // m_token registers with m_center a callback that counts into m_posts, so both must be
    // initialised first. Destruction runs in reverse, so the token goes before the center and the
    // counter it relies on.
    test::TempDir m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    NotificationCenter m_center;
    int m_posts = 0;
    NotificationToken m_token;
};

TEST_F(ColumnConfigurationTest, FreshStartShowsSixDefaultColumnsAndWritesNothing)
{
    const auto configuration = makeConfiguration();
    EXPECT_EQ(configuration->columns(), ColumnConfiguration::defaultColumns());
    EXPECT_EQ(kinds(configuration->visibleColumns()),
              (QList<FileColumn>{FileColumn::icon, FileColumn::git, FileColumn::name, FileColumn::size,
                                 FileColumn::date, FileColumn::permissions}));
    // Hidden columns are entries too: the full list has fifteen, of which six are visible.
    // Positions passed to moveColumn count the hidden ones as well.
    EXPECT_EQ(
        kinds(ColumnConfiguration::defaultColumns()),
        (QList<FileColumn>{FileColumn::icon, FileColumn::git, FileColumn::name, FileColumn::relativePath,
                           FileColumn::size, FileColumn::date, FileColumn::dateAdded, FileColumn::dateCreated,
                           FileColumn::dateLastOpened, FileColumn::permissions, FileColumn::ext,
                           FileColumn::owner, FileColumn::group, FileColumn::kind, FileColumn::tags}));
    for (const ColumnConfig& config : ColumnConfiguration::defaultColumns())
        EXPECT_EQ(config.width, defaultWidth(config.column)) << toRaw(config.column).toStdString();
    EXPECT_FALSE(m_defaults->contains(kKey));
}

TEST_F(ColumnConfigurationTest, ChangesRoundTripAsJsonDataUnderTheKey)
{
    {
        // The inner scope destroys this configuration before the reload, so what the second one
        // shows can come from the store alone.
        const auto configuration = makeConfiguration();
        configuration->setWidth(321, FileColumn::name);
        // Position 3 is the hidden relativePath. Taking icon from the front and putting it before
        // that entry gives git, name, icon, relativePath, size and so on.
        configuration->moveColumn(0, 3);
        configuration->setVisibility(true, FileColumn::kind);
    }
    // The stored type is part of the format: the same kind of JSON saved as text is treated as
    // unreadable, as the storedAsText case further down shows.
    ASSERT_EQ(m_defaults->typeOf(kKey), UserDefaults::StoredType::data);
    const QByteArray stored = storedAfterRestart().toByteArray();
    // Pins the exact bytes: compact JSON, keys in alphabetical order and a whole width written
    // without a decimal point. Git comes first because icon was moved away from the front.
    EXPECT_TRUE(stored.startsWith(R"([{"column":"git","isVisible":true,"width":20},)"))
        << stored.toStdString();

    const auto reloaded = makeConfiguration();
    EXPECT_EQ(kinds(reloaded->visibleColumns()),
              (QList<FileColumn>{FileColumn::git, FileColumn::name, FileColumn::icon, FileColumn::size,
                                 FileColumn::date, FileColumn::permissions, FileColumn::kind}));
    EXPECT_EQ(reloaded->width(FileColumn::name), 321);
}

TEST_F(ColumnConfigurationTest, StoredPartialListKeepsItsOrderAndGainsTheMissingColumns)
{
    // The name width of 5 lies below that column's minimum of 100, the size entry has an unknown
    // key, and the date entry lists its keys in another order. None of this makes the list
    // unreadable.
    const QByteArray stored(R"([{"column":"name","isVisible":false,"width":5},)"
                            R"({"column":"size","isVisible":true,"width":99.5,"extra":1},)"
                            R"({"width":70,"isVisible":false,"column":"date"}])");
    m_defaults->set(kKey, stored);
    const auto configuration = makeConfiguration();
    // The width of 5 stays as stored, because the minimum is applied by setWidth and not while
    // loading.
    QList<ColumnConfig> expected{ColumnConfig{FileColumn::name, false, 5},
                                 ColumnConfig{FileColumn::size, true, 99.5},
                                 ColumnConfig{FileColumn::date, false, 70}};
    // Columns absent from the stored list follow the stored ones, in default order and with their
    // default visibility and width.
    for (const ColumnConfig& config : ColumnConfiguration::defaultColumns()) {
        if (!QList<FileColumn>{FileColumn::name, FileColumn::size, FileColumn::date}.contains(config.column))
            expected.append(config);
    }
    EXPECT_EQ(configuration->columns(), expected);
    EXPECT_FALSE(configuration->isVisible(FileColumn::name));

    // Loading merges without writing back.
    EXPECT_EQ(storedAfterRestart(), stored);
}

struct UnreadableCase
{
    // Becomes part of the generated test name, so it must be unique in the table and use just
    // letters, digits and underscores.
    const char* label;
    QVariant stored;
};

class UnreadableColumnsTest : public ColumnConfigurationTest,
                              public ::testing::WithParamInterface<UnreadableCase>
{
};

TEST_P(UnreadableColumnsTest, ReadAsDefaultsAndKeptUntilTheUserChangesAColumn)
{
    // The value is stored before the configuration is built, since the constructor is where it
    // gets read.
    m_defaults->set(kKey, GetParam().stored);
    const auto configuration = makeConfiguration();
    EXPECT_EQ(configuration->columns(), ColumnConfiguration::defaultColumns());

    // Nothing the user did not ask for replaces it: a no-op toggle, an
    // unchanged order, a plain assignment.
    configuration->toggleVisibility(FileColumn::name);
    configuration->applyVisibleOrder(kinds(configuration->visibleColumns()));
    configuration->setColumns(ColumnConfiguration::defaultColumns());
    // The original bytes must survive although the configuration shows the defaults. If one of the
    // three calls above saved, the unreadable value would be lost without a real change by the
    // user.
    EXPECT_EQ(storedAfterRestart(), GetParam().stored);

    // The first real change replaces the unreadable value with the complete current list, not just
    // the entry that changed.
    configuration->setWidth(250, FileColumn::name);
    EXPECT_EQ(decodedAfterRestart(), configuration->columns());
}

// One bad entry makes the whole list unreadable. Names match by case, so "Name" is unknown; width
// is required; and isVisible must be a JSON boolean, so 1 is refused. The last row holds valid
// JSON but as a string instead of bytes.
INSTANTIATE_TEST_SUITE_P(
    Values, UnreadableColumnsTest,
    ::testing::Values(
        UnreadableCase{"malformed", QByteArray("[{\"column\":")},
        UnreadableCase{"notAnArray", QByteArray(R"({"column":"name"})")},
        UnreadableCase{"unknownColumn", QByteArray(R"([{"column":"Name","isVisible":true,"width":9}])")},
        UnreadableCase{"missingWidth", QByteArray(R"([{"column":"name","isVisible":true}])")},
        UnreadableCase{"wrongType", QByteArray(R"([{"column":"name","isVisible":1,"width":9}])")},
        UnreadableCase{"storedAsText", QString::fromLatin1("[]")}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ColumnConfigurationTest, WidthIsRaisedToTheMinimumAndSaved)
{
    const auto configuration = makeConfiguration();
    struct Case
    {
        FileColumn column;
        double width;
        double stored;
    };
    // Widths are raised to the minimum but have no upper limit up to the 5000 tried here: 59.5 for
    // size becomes 60, and -1 for tags becomes 50. NaN needs care because comparisons with it are
    // false, so a plain "width less than minimum" test would let it through; it must end as 40 for
    // ext.
    const Case cases[] = {
        {FileColumn::name, 5, 100},
        {FileColumn::name, 100, 100},
        {FileColumn::name, 5000, 5000},
        {FileColumn::size, 59.5, 60},
        {FileColumn::ext, std::numeric_limits<double>::quiet_NaN(), 40},
        {FileColumn::tags, -1, 50},
    };
    for (const Case& c : cases) {
        configuration->setWidth(c.width, c.column);
        EXPECT_EQ(configuration->width(c.column), c.stored)
            << toRaw(c.column).toStdString() << " " << c.width;
        EXPECT_EQ(decodedAfterRestart(), configuration->columns());
    }
    // Width changes are saved but never posted as visibility changes.
    EXPECT_EQ(m_posts, 0);
}

TEST_F(ColumnConfigurationTest, ToggleSavesAndAnnouncesExceptForName)
{
    const auto configuration = makeConfiguration();
    int changes = 0;
    QObject::connect(configuration.get(), &ColumnConfiguration::columnsChanged, [&changes] { ++changes; });

    // The name column cannot be hidden by either route. The refused calls must also leave no
    // trace: no stored value, no post and no signal.
    configuration->toggleVisibility(FileColumn::name);
    configuration->setVisibility(false, FileColumn::name);
    EXPECT_TRUE(configuration->isVisible(FileColumn::name));
    EXPECT_FALSE(m_defaults->contains(kKey));
    EXPECT_EQ(m_posts, 0);
    EXPECT_EQ(changes, 0);

    configuration->toggleVisibility(FileColumn::permissions);
    EXPECT_FALSE(configuration->isVisible(FileColumn::permissions));
    EXPECT_EQ(m_posts, 1);
    EXPECT_EQ(changes, 1);
    // Tags is hidden by default, so this covers the showing direction, while permissions above
    // covers hiding.
    configuration->toggleVisibility(FileColumn::tags);
    EXPECT_TRUE(configuration->isVisible(FileColumn::tags));
    EXPECT_EQ(m_posts, 2);

    // Shown and hidden without announcement: the pane asked for it itself.
    configuration->setVisibility(true, FileColumn::owner);
    EXPECT_TRUE(configuration->isVisible(FileColumn::owner));
    EXPECT_EQ(m_posts, 2);

    // Owner was changed through setVisibility, so an equal reload shows that the silent route
    // saves as well.
    const auto reloaded = makeConfiguration();
    EXPECT_EQ(reloaded->columns(), configuration->columns());
}

TEST_F(ColumnConfigurationTest, ResetWritesTheDefaultsAndAnnouncesEvenWhenInForce)
{
    const auto configuration = makeConfiguration();
    // Unlike the other changes, a reset is not skipped when the columns already equal the
    // defaults: it still writes and posts once.
    configuration->resetToDefaults();
    EXPECT_EQ(m_posts, 1);
    EXPECT_EQ(decodedAfterRestart(), ColumnConfiguration::defaultColumns());

    configuration->toggleVisibility(FileColumn::size);
    configuration->setWidth(400, FileColumn::name);
    configuration->resetToDefaults();
    EXPECT_EQ(configuration->columns(), ColumnConfiguration::defaultColumns());
    EXPECT_EQ(makeConfiguration()->columns(), ColumnConfiguration::defaultColumns());
}

TEST_F(ColumnConfigurationTest, ColumnsWithoutAnEntryChangeNothing)
{
    const auto configuration = makeConfiguration();
    // setColumns replaces the list without filling in the other kinds and without saving, which is
    // why the key is still absent at the end.
    configuration->setColumns(
        {ColumnConfig::make(FileColumn::name, true), ColumnConfig::make(FileColumn::size, false)});
    configuration->toggleVisibility(FileColumn::kind);
    configuration->setVisibility(true, FileColumn::kind);
    configuration->setWidth(300, FileColumn::kind);
    EXPECT_FALSE(m_defaults->contains(kKey));
    EXPECT_EQ(m_posts, 0);
    EXPECT_FALSE(configuration->isVisible(FileColumn::kind));
    // An absent column reports a width of 100, neither the 300 just requested nor its minimum of
    // 60.
    EXPECT_EQ(configuration->width(FileColumn::kind), 100);
}

TEST_F(ColumnConfigurationTest, MoveColumnLandsBeforeTheNamedPosition)
{
    const QList<ColumnConfig> abcd{
        ColumnConfig::make(FileColumn::icon, true), ColumnConfig::make(FileColumn::git, true),
        ColumnConfig::make(FileColumn::name, true), ColumnConfig::make(FileColumn::size, true)};
    // The letters stand for starting positions 0 to 3, which keeps the expected orders below
    // readable.
    const FileColumn a = FileColumn::icon, b = FileColumn::git, c = FileColumn::name, d = FileColumn::size;
    struct Case
    {
        int from;
        int to;
        QList<FileColumn> expected;
    };
    // The target index refers to the list before removal. Moving a from 0 to 3 puts it before d,
    // at final index 2. A target equal to the size, as in 1 to 4, means the end, while 5, negative
    // indexes and a source of 4 are out of range and change nothing.
    const Case cases[] = {
        {0, 3, {b, c, a, d}}, {3, 0, {d, a, b, c}},  {1, 4, {a, c, d, b}}, {1, 5, {a, b, c, d}},
        {2, 2, {a, b, c, d}}, {-1, 0, {a, b, c, d}}, {4, 0, {a, b, c, d}}, {0, -1, {a, b, c, d}},
    };
    for (const Case& move : cases) {
        const auto configuration = makeConfiguration();
        configuration->setColumns(abcd);
        configuration->moveColumn(move.from, move.to);
        EXPECT_EQ(kinds(configuration->columns()), move.expected) << move.from << " -> " << move.to;
        const bool moved = move.expected != kinds(abcd);
        // A move without effect must not write. Since setColumns does not save, a stored value
        // here can come from moveColumn alone.
        EXPECT_EQ(storedAfterRestart().isValid(), moved) << move.from << " -> " << move.to;
        // The cases share one store, so a leftover value would make the next case look as if it
        // had saved.
        m_defaults->remove(kKey);
    }
}

TEST_F(ColumnConfigurationTest, VisibleOrderReordersShownColumnsAroundHiddenOnes)
{
    const auto configuration = makeConfiguration();
    // Name moves to the front of the visible columns. The visible entries occupy positions 0, 1,
    // 2, 4, 5 and 9, and the new order is dealt into those slots, so relativePath stays at 3.
    configuration->applyVisibleOrder({FileColumn::name, FileColumn::icon, FileColumn::git, FileColumn::size,
                                      FileColumn::date, FileColumn::permissions});
    EXPECT_EQ(
        kinds(configuration->columns()),
        (QList<FileColumn>{FileColumn::name, FileColumn::icon, FileColumn::git, FileColumn::relativePath,
                           FileColumn::size, FileColumn::date, FileColumn::dateAdded, FileColumn::dateCreated,
                           FileColumn::dateLastOpened, FileColumn::permissions, FileColumn::ext,
                           FileColumn::owner, FileColumn::group, FileColumn::kind, FileColumn::tags}));
    EXPECT_FALSE(configuration->isVisible(FileColumn::relativePath));
    EXPECT_EQ(decodedAfterRestart(), configuration->columns());
    EXPECT_EQ(m_posts, 0);
}

TEST_F(ColumnConfigurationTest, VisibleOrderThatCannotApplyChangesNothing)
{
    const auto configuration = makeConfiguration();
    // The second name entry has a width of 300, so the comparison would notice if the two entries
    // were swapped or merged.
    const QList<ColumnConfig> twice{ColumnConfig::make(FileColumn::name, true),
                                    ColumnConfig::make(FileColumn::size, true),
                                    ColumnConfig::make(FileColumn::name, true, 300)};
    // The requested order must match the visible entries one to one. The first case names a column
    // that has no entry, the second gives two kinds for three visible entries, and the third names
    // fifteen columns where six are visible.
    const QList<QPair<QList<ColumnConfig>, QList<FileColumn>>> cases{
        {{ColumnConfig::make(FileColumn::name, true)}, {FileColumn::size, FileColumn::name}},
        {twice, {FileColumn::size, FileColumn::name}},
        {ColumnConfiguration::defaultColumns(), kinds(ColumnConfiguration::defaultColumns())},
    };
    for (const auto& applied : cases) {
        configuration->setColumns(applied.first);
        configuration->applyVisibleOrder(applied.second);
        EXPECT_EQ(configuration->columns(), applied.first);
    }
    EXPECT_FALSE(m_defaults->contains(kKey));
}

TEST(FileColumnTest, RawValuesTitlesAndLimits)
{
    struct Case
    {
        FileColumn column;
        const char* raw;
        const char* title;
        const char* menuTitle;
        double minWidth;
    };
    // The rows follow the order of allFileColumns, which is not the default display order: ext
    // comes fourth here but eleventh there. Icon and git have an empty header title, so the menu
    // needs its own text for them.
    const Case cases[] = {
        {FileColumn::icon, "icon", "", "Icon", 20},
        {FileColumn::git, "git", "", "Git", 20},
        {FileColumn::name, "name", "Name", "Name", 100},
        {FileColumn::ext, "extension", "Ext", "Ext", 40},
        {FileColumn::size, "size", "Size", "Size", 60},
        {FileColumn::date, "date", "Date Modified", "Date Modified", 80},
        {FileColumn::dateAdded, "dateAdded", "Date Added", "Date Added", 80},
        {FileColumn::dateCreated, "dateCreated", "Date Created", "Date Created", 80},
        {FileColumn::dateLastOpened, "dateLastOpened", "Date Last Opened", "Date Last Opened", 80},
        {FileColumn::tags, "tags", "Tags", "Tags", 50},
        {FileColumn::permissions, "permissions", "Permissions", "Permissions", 70},
        {FileColumn::owner, "owner", "Owner", "Owner", 60},
        {FileColumn::group, "group", "Group", "Group", 60},
        {FileColumn::kind, "kind", "Kind", "Kind", 60},
        {FileColumn::relativePath, "relativePath", "Location", "Location", 80},
    };
    // Stops the test on a size mismatch, since the loop below indexes allFileColumns by row
    // number.
    ASSERT_EQ(allFileColumns().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(allFileColumns().at(i), c.column);
        EXPECT_EQ(toRaw(c.column), QLatin1String(c.raw));
        EXPECT_EQ(fileColumnFromRaw(QLatin1String(c.raw)), c.column);
        EXPECT_EQ(title(c.column), QLatin1String(c.title));
        EXPECT_EQ(menuTitle(c.column), QLatin1String(c.menuTitle));
        EXPECT_EQ(minWidth(c.column), c.minWidth);
        EXPECT_EQ(isResizable(c.column), c.column != FileColumn::icon && c.column != FileColumn::git);
        EXPECT_EQ(canHide(c.column), c.column != FileColumn::name);
    }
    // The raw value is neither the enumerator nor the title: ext is stored as "extension" and
    // relativePath is titled "Location". Lookup is also case-sensitive and does not trim spaces.
    for (const char* raw : {"ext", "Name", "location", "", " name"})
        EXPECT_FALSE(fileColumnFromRaw(QLatin1String(raw))) << raw;
}

TEST(FileColumnTest, HeaderClickSortKeys)
{
    // Icon has no sort key at all, so callers must handle the empty optional.
    EXPECT_EQ(sortKey(FileColumn::icon), std::nullopt);
    EXPECT_EQ(sortKey(FileColumn::git), SortKey::git);
    EXPECT_EQ(sortKey(FileColumn::ext), SortKey::ext);
    EXPECT_EQ(sortKey(FileColumn::relativePath), SortKey::location);
    EXPECT_EQ(sortKey(FileColumn::kind), SortKey::kind);
}

}  // namespace

}  // namespace columnConfigurationTest
