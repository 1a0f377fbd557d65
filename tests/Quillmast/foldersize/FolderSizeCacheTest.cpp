/*
 * Checks a cache of folder sizes that are measured by walks in the background. A lookup answers
 * from an entry that is fresh and was measured for the same modification date; otherwise it
 * returns nothing and, if asked to, starts a walk. The fixture's walk can be held until open() is
 * called, which lets tests look at the cache while a walk is running. Results arrive as updates,
 * so tests wait for an update before they rely on a stored size.
 */
#include "tests/Quillmast/foldersize/FolderSizeTestSupport.h"

#include "tests/support/QtPrinters.h"

#include <chrono>

using namespace std::chrono_literals;

namespace {

const QString kFolder = QStringLiteral("/data/photos");
// Both dates are fixed in UTC, so the comparisons do not depend on the time zone of the machine.
const QDateTime kMonday(QDate(2024, 3, 4), QTime(9, 0), Qt::UTC);
const QDateTime kTuesday(QDate(2024, 3, 5), QTime(9, 0), Qt::UTC);

class FolderSizeCacheTest : public test::FolderSizeCacheFixture
{
protected:
    // Measures path for mtime to its end.
    void measure(const QString& path, const std::optional<QDateTime>& mtime)
    {
        // waitFor() takes the total number of updates since the start of the test, not the number
        // still to come, so the earlier ones have to be counted in.
        const qsizetype before = m_updates.received().size();
        m_walk.open();
        m_cache.recalculate(path, mtime);
        // A failed assertion leaves this helper but not the test that called it.
        ASSERT_TRUE(m_updates.waitFor(before + 1));
    }
};

TEST_F(FolderSizeCacheTest, aSizeCountsForJustUnderFiveMinutes)
{
    m_walk.setSize(kFolder, 1234);
    measure(kFolder, kMonday);

    m_clock.advance(299s);
    EXPECT_EQ(m_cache.size(kFolder, kMonday, false), 1234);
    // The limit itself is already too old: 299 s + 1 s = 300 s.
    m_clock.advance(1s);
    EXPECT_EQ(m_cache.size(kFolder, kMonday, false), std::nullopt);
    // Expired, not removed: only lookups ignore it.
    EXPECT_TRUE(m_cache.entry(kFolder).has_value());
}

struct DateCase
{
    const char* name;
    std::optional<QDateTime> measuredFor;
    std::optional<QDateTime> askedFor;
    bool matches;
};

class FolderSizeDateTest : public FolderSizeCacheTest, public ::testing::WithParamInterface<DateCase>
{
};

TEST_P(FolderSizeDateTest, aLocalSizeCountsOnlyForTheDateItWasMeasuredFor)
{
    const DateCase& c = GetParam();
    m_walk.setSize(kFolder, 77);
    measure(kFolder, c.measuredFor);

    const auto found = m_cache.size(kFolder, c.askedFor, true);

    EXPECT_EQ(found, c.matches ? std::optional<qint64>(77) : std::nullopt);
    // A mismatch with kickoff measures again for the new date.
    EXPECT_EQ(m_cache.isCalculating(kFolder), !c.matches);
}

INSTANTIATE_TEST_SUITE_P(Dates, FolderSizeDateTest,
                         ::testing::Values(DateCase{"noDateBoth", std::nullopt, std::nullopt, true},
                                           DateCase{"sameInstant", kMonday, kMonday.toOffsetFromUtc(3600),
                                                    true},
                                           DateCase{"otherDate", kMonday, kTuesday, false},
                                           DateCase{"datedAskedWithout", kMonday, std::nullopt, false},
                                           DateCase{"undatedAskedWith", std::nullopt, kMonday, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FolderSizeCacheTest, twoKickoffsDuringOneWalkStartOneWalk)
{
    m_walk.setSize(kFolder, 500);

    EXPECT_EQ(m_cache.size(kFolder, kMonday, true), std::nullopt);
    // Asks for another date while the walk for Monday is still held, so this call can neither
    // answer nor start a walk of its own.
    EXPECT_EQ(m_cache.size(kFolder, kTuesday, true), std::nullopt);
    EXPECT_TRUE(m_cache.isCalculating(kFolder));
    m_walk.open();

    ASSERT_TRUE(m_updates.waitFor(1));
    EXPECT_EQ(m_walk.walks(), 1);
    EXPECT_EQ(m_updates.received(), (QList<QPair<QString, qint64>>{{kFolder, 500}}));
    // The running walk's date wins; the second request was dropped.
    EXPECT_EQ(m_cache.size(kFolder, kMonday, false), 500);
    EXPECT_FALSE(m_cache.isCalculating(kFolder));
}

TEST_F(FolderSizeCacheTest, recalculatingDuringAWalkDropsTheEntryAndLetsTheWalkStore)
{
    m_walk.setSize(kFolder, 10);
    measure(kFolder, kMonday);
    m_walk.setSize(kFolder, 20);
    // Without this the fresh entry of 10 would answer the lookup below and no second walk would
    // start.
    m_cache.invalidate(kFolder);
    m_cache.size(kFolder, kMonday, true);

    // The walk already running serves this request too, so the count stays at 2: one from
    // measure() and one from the lookup.
    m_cache.recalculate(kFolder, kMonday);

    ASSERT_TRUE(m_updates.waitFor(2));
    EXPECT_EQ(m_walk.walks(), 2);
    EXPECT_EQ(m_cache.size(kFolder, kMonday, false), 20);
}

TEST_F(FolderSizeCacheTest, storingAtTheBoundDropsTheOldestQuarter)
{
    m_walk.open();
    for (int i = 0; i < 1024; ++i)
        m_cache.recalculate(QStringLiteral("/old/%1").arg(i), std::nullopt);
    ASSERT_TRUE(m_updates.waitFor(1024));
    // Makes the first 1024 entries older than the next 3072. Entries of equal age would leave open
    // which ones are dropped.
    m_clock.advance(1s);
    for (int i = 0; i < 3072; ++i)
        m_cache.recalculate(QStringLiteral("/new/%1").arg(i), std::nullopt);
    ASSERT_TRUE(m_updates.waitFor(4096));
    ASSERT_EQ(m_cache.entryCount(), 4096);

    m_clock.advance(1s);
    measure(kFolder, std::nullopt);

    // Storing one more at 4096 entries first drops a quarter, 1024, and then adds the new one:
    // 4096 - 1024 + 1 = 3073.
    EXPECT_EQ(m_cache.entryCount(), 3073);
    EXPECT_FALSE(m_cache.entry(QStringLiteral("/old/0")).has_value());
    EXPECT_FALSE(m_cache.entry(QStringLiteral("/old/1023")).has_value());
    EXPECT_TRUE(m_cache.entry(QStringLiteral("/new/0")).has_value());
    EXPECT_TRUE(m_cache.entry(kFolder).has_value());
}

TEST_F(FolderSizeCacheTest, invalidateAndClearRemoveEntriesOnly)
{
    const QString child = kFolder + QStringLiteral("/2024");
    measure(kFolder, std::nullopt);
    measure(child, std::nullopt);

    // Matches the exact path only; the entry of a folder below it stays valid.
    m_cache.invalidate(kFolder);
    EXPECT_FALSE(m_cache.entry(kFolder).has_value());
    EXPECT_TRUE(m_cache.entry(child).has_value());

    m_walk.setSize(kFolder, 5);
    m_cache.size(kFolder, std::nullopt, true);
    m_cache.clear();
    EXPECT_EQ(m_cache.entryCount(), 0);
    // A walk still running stores its result after the clear.
    ASSERT_TRUE(m_updates.waitFor(3));
    EXPECT_EQ(m_cache.size(kFolder, std::nullopt, false), 5);
}

}  // namespace
