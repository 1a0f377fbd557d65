/*
 * Checks the size column of a pane: the text for a row, the bars that compare rows, the command
 * that measures folders, and which rows to redraw when a size arrives. The tests build a pane on
 * the local disk or on a fake server and put a FolderSizeColumn over its rows, its location, a
 * shared FolderSizeCache and the settings. Measurements end asynchronously, so a test waits on
 * m_updates until the expected number of results has come in before it relies on one.
 */
#include "Quillmast/model/panecommands/FolderSizeColumn.h"

#include "Quillmast/model/foldersize/FolderSizeMode.h"
#include "TessalCore/local/LocalProvider.h"
#include "tests/Quillmast/foldersize/FolderSizeTestSupport.h"
#include "tests/Quillmast/pane/PaneFixture.h"

namespace {

using test::fileItem;
using Scope = FolderSizeColumn::Redraw::Scope;

const QString kCached = QStringLiteral("/data/cached");
const QString kPlain = QStringLiteral("/data/plain");

class FolderSizeColumnTest : public test::PaneFixture
{
protected:
    FolderSizeColumnTest() { m_walk.open(); }

    // A pane over a file of 1000 bytes, one of 500 000 bytes and two
    // folders, on the local disk or on a server.
    std::unique_ptr<PaneManager> pane(bool local)
    {
        // The 4096 of a folder row is not the size of its contents: until it is measured, such a
        // folder shows "Folder" or an ellipsis and gets no bar.
        const QList<FileItem> rows{
            fileItem(QStringLiteral("small.txt"), 1000), fileItem(QStringLiteral("large.bin"), 500000),
            fileItem(QStringLiteral("cached"), 4096, true), fileItem(QStringLiteral("plain"), 4096, true)};
        ProviderRef provider;
        if (local)
            provider = std::make_shared<LocalProvider>(QStringLiteral("/"));
        else
            provider = m_server;
        auto made = makePane(provider);
        made->setItems(rows);
        made->applySortAndFilter();
        return made;
    }

    void measureCachedFolder(PaneManager& shown, qint64 size)
    {
        // Counted beforehand so that the wait is for one more update than there already was.
        // Waiting for a fixed 1 would return at once on a second measurement in the same test,
        // with the old size still in the cache.
        const qsizetype before = m_updates.received().size();
        // Chosen by the provider's class, while the column goes by what the provider declares. A
        // fake server that declares itself the local disk would therefore still be measured by
        // listing here.
        if (dynamic_cast<LocalProvider*>(shown.provider().get())) {
            m_walk.setSize(kCached, size);
            m_cache.recalculate(kCached, rowAt(shown, kCached).modificationDate());
        } else {
            // The folder on the server holds a single file of the wanted size, so the total of its
            // listing is that size.
            m_server->setFolder(kCached, {{fileItem(QStringLiteral("x"), size, false, kCached)}});
            m_cache.recalculateRemote({kCached}, m_server);
        }
        ASSERT_TRUE(m_updates.waitFor(before + 1));
    }

    static FileItem rowAt(const PaneManager& shown, const QString& path)
    {
        for (const FileItem& row : shown.filteredItems()) {
            if (row.path() == path)
                return row;
        }
        // ASSERT macros cannot be used in a function that returns a value, so the failure is
        // recorded and an empty item returned; the test goes on and is reported as failed.
        ADD_FAILURE() << "no row " << path.toStdString();
        return {};
    }

    // Positions are looked up instead of written into the tests, because sorting and the parent
    // entry at the top move the rows.
    static int indexOf(const PaneManager& shown, const QString& path)
    {
        return int(shown.filteredItems().indexOf(rowAt(shown, path)));
    }

    void setMode(FolderSizeMode mode) { m_defaults.set(folderSizeModeKey, toRaw(mode)); }
    // Takes effect on a column that already exists, as the column reads the setting when it is
    // asked and not when it is built.
    void showBars(bool on) { m_defaults.set(FolderSizeColumn::showSizeBarsKey, on); }

    ActivityManager m_activities{m_clock};
    test::SizeUpdates m_updates{m_center};
    test::HeldWalk m_walk;
    // Has to stay below m_activities and m_walk, which it is built from: members are initialized
    // in declaration order.
    FolderSizeCache m_cache{m_center, m_clock, m_activities, m_walk.walk()};
    std::shared_ptr<test::FakeListingProvider> m_server = std::make_shared<test::FakeListingProvider>();
};

// One question for a row's text. isCursor is passed straight to sizeText, so the pane's real
// cursor plays no part.
struct TextCase
{
    const char* name;
    bool local;
    FolderSizeMode mode;
    const char* row;
    bool isCursor;
    const char* text;
    // Whether asking for the text sets off a measurement, which sizeText may do as a side effect.
    bool startsMeasuring;
};

class FolderSizeTextTest : public FolderSizeColumnTest, public ::testing::WithParamInterface<TextCase>
{
};

TEST_P(FolderSizeTextTest, showsWhatIsKnownAndMeasuresWhatTheModeAsksFor)
{
    const TextCase& c = GetParam();
    const auto shown = pane(c.local);
    // Done in every case and before the mode is set, so "cached" has a known size whatever the
    // mode, while "plain" has none.
    measureCachedFolder(*shown, 2500000);
    setMode(c.mode);
    FolderSizeColumn column(shown->rows(), shown->location(), m_cache, m_defaults);
    const FileItem item = rowAt(*shown, QStringLiteral("/data/") + QLatin1String(c.row));

    // Has to come before the look at the cache, since it is this call that may start the
    // measurement.
    EXPECT_EQ(column.sizeText(item, c.isCursor), QString::fromUtf8(c.text));
    // A server folder is cached under a key made from its path and the provider, a local one under
    // its plain path. With the plain path a server row would look idle even while it was being
    // measured.
    const QString key = c.local ? item.path() : FolderSizeCache::remoteKey(item.path(), m_server);
    EXPECT_EQ(m_cache.isCalculating(key), c.startsMeasuring);
}

// Sizes are in decimal units, so 1000 bytes read "1 KB" and 2 500 000 read "2.5 MB". A known size
// is shown even with the mode off. A server folder is not measured just by being shown, even on
// the cursor row in the mode "always".
INSTANTIATE_TEST_SUITE_P(
    Rows, FolderSizeTextTest,
    ::testing::Values(
        TextCase{"file", true, FolderSizeMode::always, "small.txt", true, "1 KB", false},
        TextCase{"cachedFolderModeOff", true, FolderSizeMode::off, "cached", false, "2.5 MB", false},
        TextCase{"plainFolderModeOff", true, FolderSizeMode::off, "plain", true, "Folder", false},
        TextCase{"onHoverOtherRow", true, FolderSizeMode::onHover, "plain", false, "Folder", false},
        TextCase{"onHoverCursorRow", true, FolderSizeMode::onHover, "plain", true, "\u2026", true},
        TextCase{"alwaysAnyRow", true, FolderSizeMode::always, "plain", false, "\u2026", true},
        TextCase{"serverFolderMeasured", false, FolderSizeMode::always, "cached", false, "2.5 MB", false},
        TextCase{"serverFolderNeverByItself", false, FolderSizeMode::always, "plain", true, "Folder", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FolderSizeColumnTest, aServerFolderShowsTheEllipsisWhileMeasured)
{
    const auto shown = pane(false);
    auto gate = std::make_shared<test::Gate>();
    // The gate holds back the listing, so the measurement stays under way until the test has read
    // the ellipsis.
    m_server->setFolder(kPlain, {{fileItem(QStringLiteral("x"), 1, false, kPlain)}, gate, 0, nullptr});
    FolderSizeColumn column(shown->rows(), shown->location(), m_cache, m_defaults);
    shown->moveCursorTo(indexOf(*shown, kPlain));

    EXPECT_EQ(column.calculateFolderSizes(), FolderSizeColumn::Measurement::remote);

    // Asked as for a row without the cursor: the ellipsis comes from the running measurement, not
    // from the cursor.
    EXPECT_EQ(column.sizeText(rowAt(*shown, kPlain), false), QStringLiteral("\u2026"));
    gate->open();
    ASSERT_TRUE(m_updates.waitFor(1));
    EXPECT_EQ(column.sizeText(rowAt(*shown, kPlain), false), QStringLiteral("1 byte"));
}

TEST_F(FolderSizeColumnTest, barsCompareEachRowWithTheLargest)
{
    const auto shown = pane(true);
    measureCachedFolder(*shown, 2000000);
    FolderSizeColumn column(shown->rows(), shown->location(), m_cache, m_defaults);

    // With the bars switched off nothing is computed, although the size of the cached folder is
    // already known.
    EXPECT_FALSE(column.recomputeSizeBarMax(false));
    EXPECT_EQ(column.barFraction(rowAt(*shown, kCached)), std::nullopt);

    showBars(true);
    // The return value tells that the largest size changed, here from 0 to 2 000 000.
    EXPECT_TRUE(column.recomputeSizeBarMax(false));
    EXPECT_EQ(column.sizeBarMax(), 2000000);
    EXPECT_EQ(column.barFraction(rowAt(*shown, kCached)), 1.0);
    // 500 000 of 2 000 000 is exactly 0.25, so the doubles can be compared directly. The small
    // file would get 1000 / 2 000 000 = 0.0005 and is raised to the minimum.
    EXPECT_EQ(column.barFraction(rowAt(*shown, QStringLiteral("/data/large.bin"))), 0.25);
    EXPECT_EQ(column.barFraction(rowAt(*shown, QStringLiteral("/data/small.txt"))),
              FolderSizeColumn::minimumBarFraction);
    EXPECT_EQ(column.barFraction(rowAt(*shown, kPlain)), std::nullopt);

    // Unchanged rows and setting: the largest size is not looked at again.
    measureCachedFolder(*shown, 8000000);
    EXPECT_FALSE(column.recomputeSizeBarMax(false));
    EXPECT_EQ(column.sizeBarMax(), 2000000);
    // The argument forces a new look at the rows, which finds the 8 000 000 that the call above
    // passed over.
    EXPECT_TRUE(column.recomputeSizeBarMax(true));
    EXPECT_EQ(column.sizeBarMax(), 8000000);
}

TEST_F(FolderSizeColumnTest, noBarWhenEverySizeIsZero)
{
    const auto shown = makePane(std::make_shared<LocalProvider>(QStringLiteral("/")));
    shown->setItems({fileItem(QStringLiteral("empty"), 0), fileItem(QStringLiteral("folder"), 0, true)});
    shown->applySortAndFilter();
    showBars(true);
    FolderSizeColumn column(shown->rows(), shown->location(), m_cache, m_defaults);

    column.recomputeSizeBarMax(false);

    EXPECT_EQ(column.sizeBarMax(), 0);
    // A largest size of 0 would mean dividing 0 by 0, so there is no bar instead of a fraction.
    EXPECT_EQ(column.barFraction(rowAt(*shown, QStringLiteral("/data/empty"))), std::nullopt);
}

TEST_F(FolderSizeColumnTest, calculateMeasuresTheChosenFoldersElseEveryListedFolder)
{
    const auto shown = pane(true);
    FolderSizeColumn column(shown->rows(), shown->location(), m_cache, m_defaults);
    const QString parent = shown->filteredItems().first().path();
    ASSERT_TRUE(shown->filteredItems().first().isParentDirectoryEntry());

    shown->moveCursorTo(indexOf(*shown, kPlain));
    EXPECT_EQ(column.calculateFolderSizes(), FolderSizeColumn::Measurement::local);
    EXPECT_TRUE(m_cache.isCalculating(kPlain));
    EXPECT_FALSE(m_cache.isCalculating(kCached));
    // The first measurement must be over before the next command; otherwise "plain" could still be
    // calculating from this run and the check below would prove nothing.
    ASSERT_TRUE(m_updates.waitFor(1));

    shown->moveCursorTo(indexOf(*shown, QStringLiteral("/data/small.txt")));
    // With the cursor on a file no folder is chosen, so both listed folders are measured, "plain"
    // once more although its size is known. The parent entry is left out.
    column.calculateFolderSizes();
    EXPECT_TRUE(m_cache.isCalculating(kPlain));
    EXPECT_TRUE(m_cache.isCalculating(kCached));
    EXPECT_FALSE(m_cache.isCalculating(parent));
    // Three in total: one from the first command and two from the second.
    ASSERT_TRUE(m_updates.waitFor(3));
}

// The column asks the provider, not its class: one that declares itself
// the local disk is measured by the disk walk.
TEST_F(FolderSizeColumnTest, aProviderThatDeclaresItselfTheLocalDiskIsMeasuredOnTheDisk)
{
    m_server->declaredTraits.isLocalDisk = true;
    const auto shown = pane(false);
    FolderSizeColumn column(shown->rows(), shown->location(), m_cache, m_defaults);

    shown->moveCursorTo(indexOf(*shown, kPlain));
    // Compared again at the end: an unchanged count shows that the server was not asked for a
    // listing during the measurement.
    const int listings = m_server->listingCount();
    EXPECT_EQ(column.calculateFolderSizes(), FolderSizeColumn::Measurement::local);
    EXPECT_TRUE(m_cache.isCalculating(kPlain));
    ASSERT_TRUE(m_updates.waitFor(1));
    EXPECT_EQ(m_server->listingCount(), listings);
}

TEST_F(FolderSizeColumnTest, aServerPaneWithoutFoldersHasNothingToMeasure)
{
    const auto shown = makePane(m_server);
    shown->setItems({fileItem(QStringLiteral("only.txt"), 5)});
    shown->applySortAndFilter();
    FolderSizeColumn column(shown->rows(), shown->location(), m_cache, m_defaults);

    EXPECT_EQ(column.calculateFolderSizes(), FolderSizeColumn::Measurement::nothingOnServer);
    EXPECT_TRUE(m_activities.activities().isEmpty());
}

TEST_F(FolderSizeColumnTest, anArrivingSizeRedrawsItsRowOrTheWholeListWhenTheLargestChanged)
{
    const auto shown = pane(true);
    FolderSizeColumn column(shown->rows(), shown->location(), m_cache, m_defaults);
    // Notifications are built by hand and passed straight to the column, so each check decides
    // what the column hears and when.
    const auto arrived = [](const QVariantMap& userInfo) {
        return Notification{FolderSizeCache::didUpdateNotification, nullptr, userInfo};
    };
    const QVariantMap forCached{{QStringLiteral("path"), kCached}, {QStringLiteral("size"), 1}};

    EXPECT_EQ(column.folderSizeDidUpdate(arrived(forCached)),
              (FolderSizeColumn::Redraw{Scope::oneRow, indexOf(*shown, kCached)}));
    // A path that is not listed, or no path at all, gives the default Redraw: nothing to draw.
    EXPECT_EQ(column.folderSizeDidUpdate(arrived({{QStringLiteral("path"), QStringLiteral("/elsewhere")}})),
              FolderSizeColumn::Redraw{});
    EXPECT_EQ(column.folderSizeDidUpdate(arrived({{QStringLiteral("size"), 1}})), FolderSizeColumn::Redraw{});

    showBars(true);
    // Sets the starting point at 500 000, the size of large.bin, as no folder has been measured
    // yet. The 9 000 000 that follow then exceed it.
    column.recomputeSizeBarMax(false);
    measureCachedFolder(*shown, 9000000);
    EXPECT_EQ(column.folderSizeDidUpdate(arrived(forCached)),
              (FolderSizeColumn::Redraw{Scope::wholeList, -1}));
    // The call before has stored the new largest size, so the same notification now concerns only
    // its own row. The largest comes from the cache: the notification itself still says 1.
    EXPECT_EQ(column.folderSizeDidUpdate(arrived(forCached)).scope, Scope::oneRow);
}

}  // namespace
