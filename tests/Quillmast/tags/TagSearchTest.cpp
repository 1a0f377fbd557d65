/*
 * Runs tag searches over real files in a temporary folder and checks which items match, where the
 * walk goes and how results are reported. A search is started once, sends growing batches while it
 * gathers and ends with a finished signal, unless it is stopped. The clock passed in decides when
 * batches fall and when time runs out, so the tests steer both by choosing a clock that stands
 * still or one that moves with each read. The helper gather() covers the simple case of start,
 * wait and read.
 */
#include "Quillmast/model/tags/TagSearch.h"
#include "Quillmast/model/tags/TagWalk.h"
#include "TessalCore/runtime/IoPool.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <ostream>

namespace {

using namespace std::chrono_literals;

void tag(const QString& path, const QString& name)
{
    FileItem::writeTagEntries({FileItem::TagEntry{name, 0}}, path);
}

// Keeps the order of the items, so comparing the lists also checks the sorting.
QStringList paths(const QList<FileItem>& items)
{
    QStringList result;
    for (const FileItem& item : items)
        result.append(item.path());
    return result;
}

// A walk that ends before start() returns has reported already.
bool waitForSignal(QSignalSpy& spy)
{
    return !spy.isEmpty() || spy.wait(20000);
}

class TagSearchTest : public ::testing::Test
{
protected:
    // Runs a search to its end and answers what it found.
    QList<FileItem> gather(const QString& name, const QStringList& roots, Clock& clock)
    {
        // The search lives just for this call; its results are returned before it is destroyed.
        TagSearch search(name, roots, clock);
        // The spy must exist before start(), or a walk that ends at once would go unseen.
        QSignalSpy finished(&search, &TagSearch::gatheringFinished);
        search.start();
        EXPECT_TRUE(waitForSignal(finished));
        EXPECT_FALSE(search.isGathering());
        return search.results();
    }

    QList<FileItem> gather(const QString& name, const QStringList& roots)
    {
        return gather(name, roots, m_clock);
    }

    test::TempDir m_dir;
    // Nothing moves this clock, so searches using it do not run out of time.
    ManualClock m_clock;
};

struct MatchCase
{
    // Also becomes the last part of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    QString written;
    QString searched;
    bool found;
};

// GoogleTest finds this by its name and signature and then shows the case's name in failures
// instead of raw bytes.
void PrintTo(const MatchCase& c, std::ostream* os)
{
    *os << c.name;
}

class TagMatchTable : public TagSearchTest, public ::testing::WithParamInterface<MatchCase>
{
};

TEST_P(TagMatchTable, MatchesTheWholeNameWithoutCaseOrDiacritics)
{
    const MatchCase& c = GetParam();
    const QString file = m_dir.file(QStringLiteral("docs/item.txt"));
    tag(file, c.written);
    // Carries no tag, so it must stay out of the result whatever is searched for.
    m_dir.file(QStringLiteral("docs/untagged.txt"));

    const QList<FileItem> found = gather(c.searched, {m_dir.path()});

    // The whole list is compared: a match too many fails just as a missing one does.
    EXPECT_EQ(paths(found), c.found ? QStringList{file} : QStringList{});
}

// The last rows check that the searched text is taken literally: as a wildcard, "*" would find
// "Red", and quotes, percent signs or query words must not change the meaning of the search.
INSTANTIATE_TEST_SUITE_P(
    Tags, TagMatchTable,
    ::testing::Values(
        MatchCase{"SameName", QStringLiteral("Red"), QStringLiteral("Red"), true},
        MatchCase{"OtherCase", QStringLiteral("Red"), QStringLiteral("rED"), true},
        MatchCase{"WithoutAccents", QStringLiteral("Résumé"), QStringLiteral("resume"), true},
        MatchCase{"AccentsSearched", QStringLiteral("RESUME"), QStringLiteral("résumé"), true},
        MatchCase{"PartOfTheName", QStringLiteral("Reddish"), QStringLiteral("Red"), false},
        MatchCase{"LongerThanTheName", QStringLiteral("Red"), QStringLiteral("Reddish"), false},
        MatchCase{"Quotes", QStringLiteral("say \"hi\" 'there'"), QStringLiteral("Say \"HI\" 'there'"), true},
        MatchCase{"Percent", QStringLiteral("100% %@ done"), QStringLiteral("100% %@ done"), true},
        MatchCase{"PredicateWords", QStringLiteral("a CONTAINS[cd] b"), QStringLiteral("a contains[cd] b"),
                  true},
        MatchCase{"PatternIsText", QStringLiteral("Red"), QStringLiteral("*"), false},
        MatchCase{"PercentIsNoWildcard", QStringLiteral("Red"), QStringLiteral("%@"), false}),
    [](const ::testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

TEST_F(TagSearchTest, WalksVisibleFoldersWithoutLinksAndSortsByName)
{
    const QString tagName = QStringLiteral("Work");
    // Lies beside the root, so the walk could reach it through the link alone.
    const QString outside = m_dir.mkdir(QStringLiteral("outside"));
    tag(m_dir.file(QStringLiteral("outside/linked.txt")), tagName);
    const QString root = m_dir.mkdir(QStringLiteral("root"));
    const QString file10 = m_dir.file(QStringLiteral("root/a/file10.txt"));
    const QString file2 = m_dir.file(QStringLiteral("root/b/file2.txt"));
    const QString folder = m_dir.mkdir(QStringLiteral("root/Tagged folder"));
    const QString hiddenFile = m_dir.file(QStringLiteral("root/.hidden-file"));
    const QString inHidden = m_dir.file(QStringLiteral("root/.cache/inside.txt"));
    QString deepest = QStringLiteral("root");
    // Makes kMaxDepth - 1 folders. Were the limit 3, at-limit.txt would be
    // root/d1/d2/at-limit.txt, three levels below the root and still found, while beyond.txt would
    // be on the fourth level and left out.
    for (int level = 1; level < TagWalk::kMaxDepth; ++level)
        deepest += QStringLiteral("/d%1").arg(level);
    const QString atLimit = m_dir.file(deepest + QStringLiteral("/at-limit.txt"));
    const QString beyond = m_dir.file(deepest + QStringLiteral("/d/beyond.txt"));
    for (const QString& path : {file10, file2, folder, hiddenFile, inHidden, atLimit, beyond})
        tag(path, tagName);
    m_dir.symlink(outside, QStringLiteral("root/link-to-outside"));

    // The nested root is walked once, as part of the outer one.
    const QList<FileItem> found = gather(tagName, {root, m_dir(QStringLiteral("root/a"))});

    // Hidden files are found, but hidden folders are not entered. Sorting goes by name, not by
    // path: file2 in folder b comes before file10 in folder a. Numbers compare by value, and case
    // is ignored, or "Tagged folder" would come before "at-limit.txt".
    EXPECT_EQ(paths(found), (QStringList{hiddenFile, atLimit, file2, file10, folder}));
    // A tagged folder is a result in its own right.
    EXPECT_TRUE(found.last().isDirectory());
    EXPECT_EQ(found.first().tags(), QStringList{tagName});
}

TEST_F(TagSearchTest, ReportsGrowingBatchesUntilGatheringFinishes)
{
    const QString tagName = QStringLiteral("Batch");
    for (int i = 0; i < 6; ++i)
        tag(m_dir.file(QStringLiteral("f%1/item%1.txt").arg(i)), tagName);
    // Each read of the clock moves it half a batch interval: a batch falls
    // after every entry, however the threads interleave.
    test::TickingClock clock(TagSearch::kBatchInterval / 2);
    TagSearch search(tagName, {m_dir.path()}, clock);
    QList<qsizetype> batchSizes;
    // Runs during each batch: the search must still count as gathering, and the results must have
    // grown since the batch before.
    QObject::connect(&search, &TagSearch::gatheringProgressed, [&] {
        EXPECT_TRUE(search.isGathering());
        EXPECT_TRUE(batchSizes.isEmpty() || search.results().size() > batchSizes.last());
        batchSizes.append(search.results().size());
    });
    QSignalSpy finished(&search, &TagSearch::gatheringFinished);

    search.start();
    ASSERT_TRUE(waitForSignal(finished));

    // Just a lower bound, since the last files may arrive with the finish instead of a batch of
    // their own.
    EXPECT_GE(batchSizes.size(), 2);
    EXPECT_FALSE(search.isGathering());
    EXPECT_EQ(search.results().size(), 6);
    EXPECT_EQ(finished.size(), 1);
}

TEST_F(TagSearchTest, EndsWithWhatItFoundWhenItsTimeRunsOut)
{
    tag(m_dir.file(QStringLiteral("late.txt")), QStringLiteral("Slow"));
    // Each read moves the clock past a batch interval: the time runs out
    // before the walk takes a step.
    test::TickingClock clock(10s);

    // The file exists and its tag matches, so an empty result comes from the time limit. gather()
    // also checks that the finished signal is still sent.
    EXPECT_TRUE(gather(QStringLiteral("Slow"), {m_dir.path()}, clock).isEmpty());
}

TEST_F(TagSearchTest, StoppedSearchReportsNothingMore)
{
    const QString tagName = QStringLiteral("Stop");
    for (int i = 0; i < 4; ++i)
        tag(m_dir.file(QStringLiteral("f%1/item.txt").arg(i)), tagName);
    test::TickingClock clock(TagSearch::kBatchInterval / 2);
    TagSearch search(tagName, {m_dir.path()}, clock);
    QSignalSpy progressed(&search, &TagSearch::gatheringProgressed);
    QSignalSpy finished(&search, &TagSearch::gatheringFinished);
    // Connected after the spy, so the spy has recorded the first batch by the time stop() is
    // called from within that same signal.
    QObject::connect(&search, &TagSearch::gatheringProgressed, &search, &TagSearch::stop);

    search.start();
    ASSERT_TRUE(waitForSignal(progressed));
    // Let the walk's last slice come back, had it gone on.
    ioPool()->waitForDone();
    // Delivers what the pool sent back before it became idle; without this, a wrongly sent signal
    // could stay unseen in the queue.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    EXPECT_EQ(progressed.size(), 1);
    EXPECT_EQ(finished.size(), 0);
    // With this clock the first batch holds one file. Stopping keeps it readable and adds none of
    // the other three.
    EXPECT_EQ(search.results().size(), 1);
}

TEST_F(TagSearchTest, UnreadableRootGivesAnEmptyResult)
{
    // The folder is named but not created. The search must still finish, or gather() would fail
    // while waiting.
    EXPECT_TRUE(gather(QStringLiteral("Red"), {m_dir(QStringLiteral("missing"))}).isEmpty());
}

}  // namespace
