/*
 * Checks how a search request becomes an ordered list of stages, and how the engine runs those
 * stages, merges their hits and tells its observers. The plan tests call SearchPlan::choose
 * directly, while most engine tests run a SearchEngine over ScriptedSearchSources, whose shared
 * state holds the hits each source will give and records the calls made. Such a test fills the
 * scripts, starts a search, turns the Qt event loop until the expected state is reached, then
 * compares paths, counters and signals. A stream scripted as held stays open until the test
 * finishes or fails it, and the clock is a plain number the test sets, so order and durations are
 * exact.
 */
#include "Quillmast/model/search/SearchEngine.h"

#include "Quillmast/model/search/SearchPlan.h"
#include "tests/support/TempDir.h"
#include "tests/Quillmast/search/ScriptedSearchSources.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Source = SearchResult::SearchSource;
using Stage = SearchPlan::Source;

// Takes the name from the part after the last slash, so "/data/a" is named "a" and "bare" stays
// "bare". The source is deep whichever script the hit is put in, so these tests say nothing about
// the source of a result.
SearchResult hit(const QString& path, double score = 1.0, std::optional<QString> context = {})
{
    FileItem item;
    item.setPath(path);
    item.setName(path.section(QLatin1Char('/'), -1));
    return SearchResult(item, score, std::move(context), std::nullopt, std::nullopt, Source::deep);
}

// The listed path holds just the archive's file name: "/data/x/a.zip" with "/notes.txt" gives
// "a.zip:/notes.txt". Archives of one name in two folders therefore give equal paths, and the full
// archive path survives only in the second field.
ArchiveSearchHit archiveHit(const QString& archive, const QString& entry, std::optional<QString> context = {})
{
    const QString name = archive.mid(archive.lastIndexOf(QLatin1Char('/')) + 1);
    return {hit(name + QLatin1Char(':') + entry, 0.8, std::move(context)), archive, entry};
}

// Writes a content hit as "path#context" and a name hit as the bare path, so one list comparison
// checks the order, the paths and which kind of hit was kept.
QStringList pathsOf(const std::vector<SearchResult>& results)
{
    QStringList paths;
    for (const SearchResult& result : results)
        paths.append(result.item().path() + (result.matchContext() ? QStringLiteral("#") + *result.matchContext() : QString()));
    return paths;
}

// The rows below fill these fields by position, and six bools stand in a row: remote, fd, rg,
// content, regex, archives. A new field has to go into every row at the same place, or the flags
// shift without a compile error.
struct PlanCase
{
    const char* name;
    SearchMode mode;
    bool remote;
    bool fd;
    bool rg;
    bool content;
    bool regex;
    bool archives;
    std::vector<Stage> stages;
};

class SearchPlanTest : public ::testing::TestWithParam<PlanCase>
{
};

// Compares only the sources and their order. The options that a stage carries are checked in
// SearchPlanOptionsTest.
TEST_P(SearchPlanTest, ChoosesTheStagesInOrder)
{
    const PlanCase& c = GetParam();
    ExtendedSearchOptions options;
    options.contentSearch = c.content;
    options.useRegex = c.regex;
    options.searchInArchives = c.archives;
    const SearchPlan plan = SearchPlan::choose(c.mode, options, c.remote, c.fd, c.rg);
    std::vector<Stage> stages;
    for (const SearchPlan::Stage& stage : plan.stages)
        stages.push_back(stage.source);
    EXPECT_EQ(stages, c.stages) << c.name;
}

// Read the deep rows as a fallback table. Without fd a walk finds the names, without rg a walk
// reads the contents, and with neither a single walk does both. The document stage appears only
// beside rg. An archive stage comes last where archives are asked for, except in the remote row,
// which has that flag set and still yields one stage.
INSTANTIATE_TEST_SUITE_P(
    Plans, SearchPlanTest,
    ::testing::Values(
        PlanCase{"remote wins over everything", SearchMode::hybrid, true, true, true, true, false, true, {Stage::remote}},
        PlanCase{"spotlight", SearchMode::spotlight, false, true, true, false, false, false, {Stage::spotlight}},
        PlanCase{"spotlight with archives", SearchMode::spotlight, false, true, true, false, false, true,
                 {Stage::spotlight, Stage::archive}},
        PlanCase{"regex never asks spotlight", SearchMode::spotlight, false, true, true, false, true, false, {Stage::fd}},
        PlanCase{"hybrid without content", SearchMode::hybrid, false, true, true, false, false, false, {Stage::spotlight}},
        PlanCase{"hybrid with content", SearchMode::hybrid, false, true, true, true, false, true,
                 {Stage::spotlight, Stage::hybridContent, Stage::archive}},
        PlanCase{"fd, names", SearchMode::deep, false, true, false, false, false, false, {Stage::fd}},
        PlanCase{"fd and rg, content", SearchMode::deep, false, true, true, true, false, false,
                 {Stage::fd, Stage::rg, Stage::document}},
        PlanCase{"fd without rg, content", SearchMode::deep, false, true, false, true, false, false,
                 {Stage::fd, Stage::walk}},
        PlanCase{"rg without fd, content", SearchMode::deep, false, false, true, true, false, true,
                 {Stage::rg, Stage::walk, Stage::document, Stage::archive}},
        PlanCase{"no fd, names", SearchMode::deep, false, false, true, false, false, false, {Stage::walk}},
        PlanCase{"no tools, content", SearchMode::deep, false, false, false, true, false, false, {Stage::walk}}));

// With rg but no fd the plan is rg, walk, document. The walk is there for names alone, since rg
// has already read the contents; with content search left on it would report the same lines again.
TEST(SearchPlanOptionsTest, TheWalkAfterRgSearchesNamesAndTheDocumentStageItsTypes)
{
    ExtendedSearchOptions options;
    options.contentSearch = true;
    const SearchPlan plan = SearchPlan::choose(SearchMode::deep, options, false, false, true);
    ASSERT_EQ(plan.stages.size(), 3u);
    EXPECT_FALSE(plan.stages[1].options.contentSearch);
    EXPECT_TRUE(plan.stages[2].options.fileTypes->contains(QStringLiteral("pdf")));
    EXPECT_TRUE(plan.stages[2].options.fileTypes->contains(QStringLiteral("docx")));

    // No document type is among the wanted ones, so only fd and rg remain.
    options.fileTypes = QSet<QString>{QStringLiteral("txt")};
    EXPECT_EQ(SearchPlan::choose(SearchMode::deep, options, false, true, true).stages.size(), 2u);
    // The set holds two entries because QSet compares case, yet one extension comes back, in lower
    // case.
    options.fileTypes = QSet<QString>{QStringLiteral("PDF"), QStringLiteral("pdf")};
    EXPECT_EQ(SearchPlan::documentExtensions(options), QSet<QString>{QStringLiteral("pdf")});
    // An empty set counts as no restriction here, so the full list of document types is returned
    // and not an empty one.
    options.fileTypes = QSet<QString>{};
    EXPECT_GT(SearchPlan::documentExtensions(options).size(), 1);
}

// The engine owns its sources, but the test holds the same State through a shared pointer. That
// lets a test change scripts between runs, feed open streams and read the recorded calls while the
// engine is working.
class SearchEngineTest : public ::testing::Test
{
protected:
    SearchEngineTest()
        : m_state(std::make_shared<ScriptedSearchSources::State>())
        , m_engine(std::make_unique<ScriptedSearchSources>(m_state))
    {
        // The lambda reads m_now anew at each call, so a test moves time by assigning the member.
        // Values are milliseconds while durations are seconds: a start at 1000 and an end at 3500
        // give 2.5.
        m_engine.setClock([this] { return m_now; });
    }

    // Replaces an earlier script of the same name. Mind the order of the flags: held comes before
    // fails in the parameters but after it in the initialiser, so a trailing "false, true" means
    // failing in a call to this helper and held in a script inserted directly.
    void script(const QString& name, std::vector<SearchResult> hits, bool held = false, bool fails = false)
    {
        m_state->scripts.insert(name, {std::move(hits), {}, fails, held});
    }

    // Only for scripts that end on their own; a held stream would run into the timeout.
    void run(SearchMode mode, ExtendedSearchOptions options = {}, const QString& query = QStringLiteral("notes"))
    {
        m_engine.search(query, QStringLiteral("/data"), mode, options);
        waitForEnd();
    }

    // Returns void because the ASSERT macros need it. A timeout leaves only this helper, so the
    // calling test is marked as failed but carries on with its own checks.
    void waitForEnd()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !m_engine.isSearching(); }, 10000));
    }

    // Until the run that cancel() stopped has done its ending steps.
    void waitForDuration(double seconds)
    {
        // cancel() clears isSearching() at once, so waitForEnd() would return before the sort. The
        // duration is set during the ending steps and thus shows that they ran. Comparing doubles
        // with == works because the values used, 3.0 and 0.5, are exact in binary.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_engine.searchDuration() == seconds; }, 10000));
    }

    // Declared before m_engine, whose initialiser hands this pointer to the sources.
    std::shared_ptr<ScriptedSearchSources::State> m_state;
    SearchEngine m_engine;
    // Milliseconds. A run that ends while this is unchanged has a duration of 0.
    qint64 m_now = 1000;
};

// The repeated path counts once in the list and once in filesSearched(). "/data/b" comes first
// through its score of 2.0, not through its place in the stream.
TEST_F(SearchEngineTest, SpotlightReportingOnePathTwiceListsItOnce)
{
    script(QStringLiteral("spotlight"), {hit(QStringLiteral("/data/a")), hit(QStringLiteral("/data/a")),
                                         hit(QStringLiteral("/data/b"), 2.0)});
    run(SearchMode::spotlight);
    EXPECT_EQ(pathsOf(m_engine.results()), (QStringList{"/data/b", "/data/a"}));
    EXPECT_EQ(m_engine.filesSearched(), 2);
    EXPECT_EQ(m_engine.error(), nullptr);
}

// The first name uses the single character for the accented e, the second an e followed by a
// combining accent. As plain QStrings they differ, so merging must compare a normalised form of
// the path.
TEST_F(SearchEngineTest, TwoNormalisationsOfOneNameAreOnePath)
{
    script(QStringLiteral("spotlight"), {hit(QStringLiteral("/data/caf\u00e9")), hit(QStringLiteral("/data/cafe\u0301"))});
    run(SearchMode::spotlight);
    EXPECT_EQ(m_engine.results().size(), 1u);
}

// Four cases in one walk: "one" replaces the name hit at its position, "two" is appended because
// that name hit is already gone, "/data/a" brings no context and is dropped as listed, and
// "/data/d" is new. All scores are equal, so the ending sort leaves this merge order alone, and
// five distinct paths are counted.
TEST_F(SearchEngineTest, HybridContentHitTakesThePlaceOfTheNameHit)
{
    script(QStringLiteral("spotlight"), {hit(QStringLiteral("/data/a")), hit(QStringLiteral("/data/b")),
                                         hit(QStringLiteral("/data/notes.txt")), hit(QStringLiteral("/data/c"))});
    script(QStringLiteral("walk"), {hit(QStringLiteral("/data/notes.txt"), 1.0, QStringLiteral("one")),
                                    hit(QStringLiteral("/data/notes.txt"), 1.0, QStringLiteral("two")),
                                    hit(QStringLiteral("/data/a")), hit(QStringLiteral("/data/d"))});
    ExtendedSearchOptions options;
    options.contentSearch = true;
    run(SearchMode::hybrid, options);
    EXPECT_EQ(pathsOf(m_engine.results()),
              (QStringList{"/data/a", "/data/b", "/data/notes.txt#one", "/data/c", "/data/notes.txt#two", "/data/d"}));
    EXPECT_EQ(m_engine.filesSearched(), 5);
}

// The content walk is asked for as the index stage starts; its hits,
// ready long before, still merge after every hit of the index stage.
TEST_F(SearchEngineTest, HybridContentWalkStartsWithTheIndexStageAndMergesAfterIt)
{
    // Held, so the index stage stays open after its first hit while the walk's stream can already
    // finish.
    script(QStringLiteral("spotlight"), {hit(QStringLiteral("/data/notes.txt"))}, true);
    script(QStringLiteral("walk"), {hit(QStringLiteral("/data/notes.txt"), 1.0, QStringLiteral("one")),
                                    hit(QStringLiteral("/data/other"))});
    ExtendedSearchOptions options;
    options.contentSearch = true;
    m_engine.search(QStringLiteral("notes"), QStringLiteral("/data"), SearchMode::hybrid, options);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_engine.results().size() == 1; }, 10000));
    EXPECT_EQ(m_state->calls, (QStringList{"spotlight", "walk"}));
    // Gives the event loop a turn in which hits of the walk merged too early would show up.
    QTest::qWait(0);
    EXPECT_EQ(pathsOf(m_engine.results()), QStringList{"/data/notes.txt"});
    // Only the index stream was scripted as held, so it is the front one. Its late hit must land
    // before "/data/other", although the walk had that one ready first.
    m_state->held.front().yield(hit(QStringLiteral("/data/late")));
    m_state->held.front().finish();
    waitForEnd();
    EXPECT_EQ(pathsOf(m_engine.results()),
              (QStringList{"/data/notes.txt#one", "/data/late", "/data/other"}));
    EXPECT_EQ(m_engine.filesSearched(), 3);
}

TEST_F(SearchEngineTest, ACancelDuringTheIndexStageStopsTheWalkStartedAhead)
{
    script(QStringLiteral("spotlight"), {hit(QStringLiteral("/data/a"))}, true);
    script(QStringLiteral("walk"), {hit(QStringLiteral("/data/b"), 1.0, QStringLiteral("b"))}, true);
    ExtendedSearchOptions options;
    options.contentSearch = true;
    m_engine.search(QStringLiteral("q"), QStringLiteral("/data"), SearchMode::hybrid, options);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_engine.results().size() == 1; }, 10000));
    // Streams are held in the order of the calls, so the front one is the index and the back one
    // the walk.
    ASSERT_EQ(m_state->held.size(), 2u);
    const auto walk = m_state->held.back();
    m_engine.cancel();
    // The engine has not yet merged anything from the walk, but its stream must still be told to
    // stop, or it would go on working for a run that has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return walk.isCancelled(); }, 10000));
    EXPECT_EQ(pathsOf(m_engine.results()), QStringList{"/data/a"});
}

// Unlike in the hybrid plan, the name hit stays and both content hits follow it. "/data/notes.pdf"
// is missing from the result because the document stage's hit for it has no context, even though
// no other stage listed that path. Two distinct paths remain, so two files are counted.
TEST_F(SearchEngineTest, LocalPlanMergesNameAndContentHitsOfOneFile)
{
    script(QStringLiteral("fd"), {hit(QStringLiteral("/data/notes.txt"))});
    script(QStringLiteral("rg"), {hit(QStringLiteral("/data/notes.txt"), 1.0, QStringLiteral("l1")),
                                  hit(QStringLiteral("/data/notes.txt"), 1.0, QStringLiteral("l2"))});
    script(QStringLiteral("document"), {hit(QStringLiteral("/data/notes.pdf")),
                                        hit(QStringLiteral("/data/r.pdf"), 1.0, QStringLiteral("p"))});
    ExtendedSearchOptions options;
    options.contentSearch = true;
    run(SearchMode::deep, options);
    EXPECT_EQ(m_state->calls, (QStringList{"fd", "rg", "document"}));
    EXPECT_EQ(pathsOf(m_engine.results()),
              (QStringList{"/data/notes.txt", "/data/notes.txt#l1", "/data/notes.txt#l2", "/data/r.pdf#p"}));
    EXPECT_EQ(m_engine.filesSearched(), 2);
}

// Without rg the walk is the only stage that reads contents, so its options must keep content
// search on. It also meets names that fd has found: the bare "/data/x" is dropped, the one with
// context is kept, and "/data/y" is new.
TEST_F(SearchEngineTest, WalkAfterFdDropsNamesAlreadyFoundAndKeepsContent)
{
    m_state->rg = false;
    script(QStringLiteral("fd"), {hit(QStringLiteral("/data/x"))});
    script(QStringLiteral("walk"), {hit(QStringLiteral("/data/x")), hit(QStringLiteral("/data/x"), 1.0, QStringLiteral("c")),
                                    hit(QStringLiteral("/data/y"))});
    ExtendedSearchOptions options;
    options.contentSearch = true;
    run(SearchMode::deep, options);
    EXPECT_TRUE(m_state->options.value(QStringLiteral("walk")).contentSearch);
    EXPECT_EQ(pathsOf(m_engine.results()), (QStringList{"/data/x", "/data/x#c", "/data/y"}));
}

// "/data/fd" and "/data/walk" both score 1.0 and must stay in stage order, so the sort has to be
// stable.
TEST_F(SearchEngineTest, SortsByScoreKeepingStageOrderForEqualScores)
{
    m_state->rg = false;
    script(QStringLiteral("fd"), {hit(QStringLiteral("/data/low"), 0.5), hit(QStringLiteral("/data/fd"), 1.0)});
    script(QStringLiteral("walk"), {hit(QStringLiteral("/data/walk"), 1.0, QStringLiteral("c")),
                                    hit(QStringLiteral("/data/top"), 3.0, QStringLiteral("c"))});
    ExtendedSearchOptions options;
    options.contentSearch = true;
    m_engine.search(QStringLiteral("q"), QStringLiteral("/data"), SearchMode::deep, options);
    // Set after search() has taken its start time of 1000 and before the event loop lets the run
    // end, which gives 2.5 seconds.
    m_now = 3500;
    waitForEnd();
    EXPECT_EQ(pathsOf(m_engine.results()), (QStringList{"/data/top#c", "/data/fd", "/data/walk#c", "/data/low"}));
    EXPECT_DOUBLE_EQ(m_engine.searchDuration(), 2.5);
}

// A failing stage ends the whole run. Hits already delivered are kept, including the one rg gave
// before it failed, but "/data/a" with 0.5 stays ahead of "/data/b" with 2.0 because no sort
// follows. The document and archive stages are never called, and the duration is still set.
TEST_F(SearchEngineTest, SourceErrorEndsTheRunUnsortedWithoutArchives)
{
    script(QStringLiteral("fd"), {hit(QStringLiteral("/data/a"), 0.5), hit(QStringLiteral("/data/b"), 2.0)});
    script(QStringLiteral("rg"), {hit(QStringLiteral("/data/c"), 1.0, QStringLiteral("x"))}, false, true);
    m_state->archives = {QStringLiteral("/data/a.zip")};
    ExtendedSearchOptions options;
    options.contentSearch = true;
    options.searchInArchives = true;
    m_engine.search(QStringLiteral("q"), QStringLiteral("/data"), SearchMode::deep, options);
    m_now = 2000;
    waitForEnd();
    ASSERT_NE(m_engine.error(), nullptr);
    EXPECT_THROW(std::rethrow_exception(m_engine.error()), std::runtime_error);
    EXPECT_EQ(pathsOf(m_engine.results()), (QStringList{"/data/a", "/data/b", "/data/c#x"}));
    EXPECT_EQ(m_state->calls, (QStringList{"fd", "rg"}));
    EXPECT_DOUBLE_EQ(m_engine.searchDuration(), 1.0);
}

// No source is scripted, which counts as finding nothing and not as an error. The duration is 1250
// - 1000 = 250 milliseconds.
TEST_F(SearchEngineTest, NothingFoundEndsEmptyWithADuration)
{
    m_engine.search(QStringLiteral("q"), QStringLiteral("/data"), SearchMode::deep, {});
    m_now = 1250;
    waitForEnd();
    EXPECT_TRUE(m_engine.results().empty());
    EXPECT_EQ(m_engine.filesSearched(), 0);
    EXPECT_DOUBLE_EQ(m_engine.searchDuration(), 0.25);
}

// A cancelled run, in contrast to a failed one, is still sorted: "/data/b" with 2.0 moves ahead of
// "/data/a" with 0.5.
TEST_F(SearchEngineTest, CancelDuringTheFirstStageStartsNoOtherAndEndsSorted)
{
    script(QStringLiteral("fd"), {hit(QStringLiteral("/data/a"), 0.5), hit(QStringLiteral("/data/b"), 2.0)}, true);
    ExtendedSearchOptions options;
    options.contentSearch = true;
    options.searchInArchives = true;
    m_engine.search(QStringLiteral("q"), QStringLiteral("/data"), SearchMode::deep, options);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_engine.results().size() == 2; }, 10000));
    m_now = 4000;
    m_engine.cancel();
    // False as soon as cancel() returns, while the sort and the duration follow later from the
    // event loop.
    EXPECT_FALSE(m_engine.isSearching());
    waitForDuration(3.0);
    EXPECT_EQ(pathsOf(m_engine.results()), (QStringList{"/data/b", "/data/a"}));
    EXPECT_EQ(m_state->calls, (QStringList{"fd"}));
    EXPECT_GE(m_state->localCancels, 1);
    // More hits after the cancel are not read.
    m_state->held.front().yield(hit(QStringLiteral("/data/late")));
    QTest::qWait(0);
    EXPECT_EQ(m_engine.results().size(), 2u);
}

TEST_F(SearchEngineTest, ASupersededRunNeverPublishesAgain)
{
    script(QStringLiteral("fd"), {hit(QStringLiteral("/data/old"))}, true);
    m_engine.search(QStringLiteral("old"), QStringLiteral("/data"), SearchMode::deep, {});
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_engine.results().size() == 1; }, 10000));
    // Copied before the second search, because that search adds its own stream to the same
    // container.
    const auto oldStream = m_state->held.front();
    script(QStringLiteral("fd"), {hit(QStringLiteral("/data/new"))}, true);
    m_engine.search(QStringLiteral("new"), QStringLiteral("/data"), SearchMode::deep, {});
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_engine.results().size() == 1; }, 10000));
    // Created after the second search has started, so that the signals of its start are not
    // counted.
    QSignalSpy errors(&m_engine, &SearchEngine::errorChanged);
    QSignalSpy durations(&m_engine, &SearchEngine::searchDurationChanged);
    oldStream.yield(hit(QStringLiteral("/data/stale")));
    oldStream.fail(std::runtime_error("late"));
    // Sent after the stale hit and the late failure. Once this hit has been merged the old stream
    // has had its chance to interfere, and the second run is still open, so no duration may have
    // been announced.
    m_state->held.back().yield(hit(QStringLiteral("/data/new2")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_engine.results().size() == 2; }, 10000));
    EXPECT_EQ(pathsOf(m_engine.results()), (QStringList{"/data/new", "/data/new2"}));
    EXPECT_TRUE(m_engine.isSearching());
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(durations.count(), 0);
}

// clear() goes further than cancel(): the query, path, counters and results are reset too, and the
// ending steps of the stopped run must not fill them again.
TEST_F(SearchEngineTest, ClearDuringARunStaysCleared)
{
    script(QStringLiteral("fd"), {hit(QStringLiteral("/data/a"))}, true);
    m_engine.search(QStringLiteral("q"), QStringLiteral("/data"), SearchMode::deep, {});
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_engine.results().size() == 1; }, 10000));
    m_engine.clear();
    m_state->held.back().yield(hit(QStringLiteral("/data/b")));
    m_state->held.back().finish();
    // A fixed wait, since the expected outcome is that nothing changes and there is no condition
    // to wait for.
    QTest::qWait(50);
    EXPECT_TRUE(m_engine.results().empty());
    EXPECT_TRUE(m_engine.currentQuery().isEmpty());
    EXPECT_TRUE(m_engine.searchPath().isEmpty());
    EXPECT_EQ(m_engine.filesSearched(), 0);
    EXPECT_EQ(m_engine.searchDuration(), 0);
    EXPECT_FALSE(m_engine.isSearching());
}

TEST_F(SearchEngineTest, ObserversHearOnlyRealChanges)
{
    QSignalSpy modes(&m_engine, &SearchEngine::searchModeChanged);
    QSignalSpy errors(&m_engine, &SearchEngine::errorChanged);
    QSignalSpy results(&m_engine, &SearchEngine::resultsChanged);
    QSignalSpy searching(&m_engine, &SearchEngine::isSearchingChanged);
    m_engine.cancel();
    EXPECT_EQ(searching.count(), 0);

    m_engine.search(QStringLiteral("q"), QStringLiteral("/data"), SearchMode::spotlight, {});
    EXPECT_TRUE(m_engine.isSearching());
    EXPECT_EQ(modes.count(), 0);  // spotlight already
    // Starting a search announces the error even though no earlier run has failed. Mode and
    // results are announced only when they differ.
    EXPECT_EQ(errors.count(), 1);
    EXPECT_EQ(results.count(), 0);  // already empty
    waitForEnd();
    EXPECT_EQ(results.count(), 1);  // the ending sort changes in place

    script(QStringLiteral("fd"), {hit(QStringLiteral("/data/a"))}, true);
    m_engine.search(QStringLiteral("q2"), QStringLiteral("/other"), SearchMode::deep, {});
    EXPECT_EQ(modes.count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_engine.results().size() == 1; }, 10000));
    // An empty query stops the open run and empties the results, but it is not taken over as a
    // search: query, path and mode keep the values of "q2".
    m_engine.search(QString(), QStringLiteral("/elsewhere"), SearchMode::hybrid, {});
    EXPECT_FALSE(m_engine.isSearching());
    EXPECT_TRUE(m_engine.results().empty());
    EXPECT_EQ(m_engine.currentQuery(), QStringLiteral("q2"));
    EXPECT_EQ(m_engine.searchPath(), QStringLiteral("/other"));
    EXPECT_EQ(m_engine.searchMode(), SearchMode::deep);
}

// The second run is held open so the state in mid-run can be read. The file count is already back
// to 0, while the duration stays at 3000 - 1000 = 2 seconds from the first run until the second
// one ends.
TEST_F(SearchEngineTest, RightAfterSearchTheDurationIsThePreviousRuns)
{
    m_engine.search(QStringLiteral("q"), QStringLiteral("/data"), SearchMode::deep, {});
    m_now = 3000;
    waitForEnd();
    script(QStringLiteral("fd"), {}, true);
    m_engine.search(QStringLiteral("q"), QStringLiteral("/data"), SearchMode::deep, {});
    EXPECT_TRUE(m_engine.isSearching());
    EXPECT_EQ(m_engine.filesSearched(), 0);
    EXPECT_DOUBLE_EQ(m_engine.searchDuration(), 2.0);
}

// Remote hits are not merged by path: one path is listed twice and counted as two. They are
// ordered by score, so the name hit with 1.0 moves ahead of the content hit with 0.9. The archive
// option adds no stage here, and the requested mode is kept although the remote plan ignores it.
TEST_F(SearchEngineTest, RemoteRunListsEveryHitAndSortsItself)
{
    script(QStringLiteral("remote"), {hit(QStringLiteral("/srv/n.txt"), 0.9, QStringLiteral("c")),
                                      hit(QStringLiteral("/srv/n.txt"), 1.0)});
    ExtendedSearchOptions options;
    options.searchInArchives = true;
    // The provider is a made-up non-null address with a deleter that does nothing. It only makes
    // the search count as remote and must never be dereferenced.
    m_engine.search(QStringLiteral("n"), QStringLiteral("/srv"), SearchMode::hybrid, options,
                    std::shared_ptr<TessalProvider>(reinterpret_cast<TessalProvider*>(1), [](TessalProvider*) {}));
    waitForEnd();
    EXPECT_EQ(m_state->calls, (QStringList{"remote"}));
    EXPECT_EQ(pathsOf(m_engine.results()), (QStringList{"/srv/n.txt", "/srv/n.txt#c"}));
    EXPECT_EQ(m_engine.filesSearched(), 2);
    EXPECT_EQ(m_engine.searchMode(), SearchMode::hybrid);
}

// Both name hits read "a.zip:/notes.txt", so the second is dropped, while the content hit from the
// second archive stays because it has a context. The two listed results share one path but lie in
// different archives, so a location must be looked up by result and not by path.
TEST_F(SearchEngineTest, ArchiveHitsMergeByPathAndKeepWhereTheyLie)
{
    const QString first = QStringLiteral("/data/x/a.zip");
    const QString second = QStringLiteral("/data/y/a.zip");
    m_state->archives = {first, second};
    // Inserted directly because script() fills only the first list, and archive hits belong in the
    // second. The key is the pass, a colon and the full archive path.
    m_state->scripts.insert(QStringLiteral("names:") + first, {{}, {archiveHit(first, QStringLiteral("/notes.txt"))}});
    m_state->scripts.insert(QStringLiteral("names:") + second, {{}, {archiveHit(second, QStringLiteral("/notes.txt"))}});
    m_state->scripts.insert(QStringLiteral("contents:") + second,
                            {{}, {archiveHit(second, QStringLiteral("/notes.txt"), QStringLiteral("line"))}});
    ExtendedSearchOptions options;
    options.searchInArchives = true;
    options.archiveContentSearch = true;
    run(SearchMode::spotlight, options);
    EXPECT_EQ(pathsOf(m_engine.results()), (QStringList{"a.zip:/notes.txt", "a.zip:/notes.txt#line"}));
    EXPECT_EQ(m_engine.filesSearched(), 2);
    const auto location = m_engine.archiveLocation(m_engine.results()[1]);
    ASSERT_TRUE(location);
    EXPECT_EQ(location->archivePath, second);
    EXPECT_EQ(location->entryPath, QStringLiteral("/notes.txt"));
    EXPECT_EQ(m_engine.archiveLocation(m_engine.results()[0])->archivePath, first);
}

// A failure inside one archive is not an error of the run, unlike a failing stage. The broken
// archive's content pass is skipped, and the next archive still gets both of its passes.
TEST_F(SearchEngineTest, AnUnreadableArchiveSkipsOnlyItsContentPass)
{
    const QString bad = QStringLiteral("/data/bad.zip");
    const QString good = QStringLiteral("/data/good.zip");
    m_state->archives = {bad, good};
    m_state->scripts.insert(QStringLiteral("names:") + bad, {{}, {}, true});
    m_state->scripts.insert(QStringLiteral("names:") + good, {{}, {archiveHit(good, QStringLiteral("/n"))}});
    ExtendedSearchOptions options;
    options.searchInArchives = true;
    options.archiveContentSearch = true;
    run(SearchMode::spotlight, options);
    EXPECT_EQ(m_engine.error(), nullptr);
    EXPECT_EQ(m_state->calls, (QStringList{"spotlight", "names:" + bad, "names:" + good, "contents:" + good}));
    EXPECT_EQ(pathsOf(m_engine.results()), (QStringList{"good.zip:/n"}));
}

TEST_F(SearchEngineTest, CancelInTheFirstArchiveSearchesNoLaterOne)
{
    const QString first = QStringLiteral("/data/a.zip");
    m_state->archives = {first, QStringLiteral("/data/b.zip")};
    // The last field holds this archive's stream open, so the cancel arrives while the first
    // archive is being searched.
    m_state->scripts.insert(QStringLiteral("names:") + first, {{}, {archiveHit(first, QStringLiteral("/n"))}, false, true});
    ExtendedSearchOptions options;
    options.searchInArchives = true;
    m_engine.search(QStringLiteral("n"), QStringLiteral("/data"), SearchMode::spotlight, options);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_engine.results().size() == 1; }, 10000));
    m_now = 1500;
    m_engine.cancel();
    // Yielded after the cancel, so it must not be listed. It also gives a reader that is waiting
    // on this stream something to wake up for.
    m_state->heldArchive.front().yield(archiveHit(first, QStringLiteral("/m")));
    waitForDuration(0.5);
    EXPECT_EQ(m_state->calls, (QStringList{"spotlight", "names:" + first}));
    EXPECT_EQ(m_engine.results().size(), 1u);
}

// All scores are equal, so the groups show the scripted order. Types are keyed by extension in
// lower case, with "unknown" for names that have none. Folders are "/x", "/y", "/" for a file at
// the root, and an empty key for a path without a slash.
TEST_F(SearchEngineTest, GroupsAndFilters)
{
    script(QStringLiteral("spotlight"), {hit(QStringLiteral("/x/README")), hit(QStringLiteral("/x/a.TXT")),
                                         hit(QStringLiteral("/y/b.txt")), hit(QStringLiteral("/Makefile")),
                                         hit(QStringLiteral("bare"))});
    run(SearchMode::spotlight);
    const auto byType = m_engine.groupByFileType();
    EXPECT_EQ(pathsOf(byType.value(QStringLiteral("unknown"))), (QStringList{"/x/README", "/Makefile", "bare"}));
    EXPECT_EQ(pathsOf(byType.value(QStringLiteral("txt"))), (QStringList{"/x/a.TXT", "/y/b.txt"}));
    const auto byFolder = m_engine.groupByDirectory();
    EXPECT_EQ(byFolder.size(), 4);
    EXPECT_EQ(pathsOf(byFolder.value(QStringLiteral("/x"))), (QStringList{"/x/README", "/x/a.TXT"}));
    EXPECT_EQ(pathsOf(byFolder.value(QStringLiteral("/"))), (QStringList{"/Makefile"}));
    EXPECT_EQ(pathsOf(byFolder.value(QString())), (QStringList{"bare"}));
    // Filtering returns its own list; the five results of the engine stay as they are.
    EXPECT_TRUE(m_engine.filterResults([](const SearchResult&) { return false; }).empty());
    EXPECT_EQ(m_engine.results().size(), 5u);
    QSignalSpy changes(&m_engine, &SearchEngine::resultsChanged);
    m_engine.removeResult(0);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(m_engine.results().size(), 4u);
}

// The stream outlives the engine, and a hit and its end arrive after the engine is gone. The run
// must notice this and not touch the destroyed object. There is no result left to compare, so
// getting through the wait is the check.
TEST(SearchEngineLifetimeTest, AnEngineGoneDuringARunLeavesTheRunQuiet)
{
    auto state = std::make_shared<ScriptedSearchSources::State>();
    state->scripts.insert(QStringLiteral("fd"), {{hit(QStringLiteral("/data/a"))}, {}, false, true});
    auto engine = std::make_unique<SearchEngine>(std::make_unique<ScriptedSearchSources>(state));
    engine->search(QStringLiteral("a"), QStringLiteral("/data"), SearchMode::deep, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->results().size() == 1; }, 10000));
    engine.reset();
    state->held.front().yield(hit(QStringLiteral("/data/b")));
    state->held.front().finish();
    QTest::qWait(50);
    SUCCEED();
}

// Uses the default constructor, so the engine searches the disk with the sources it picks itself,
// once in every mode. "Needle-two.md" shows that case is ignored and subfolders are entered;
// "other.txt" has the word only in its contents and must stay out, as content search is off.
TEST(SearchEngineInstalledSourcesTest, FindsFilesByNameInARealFolder)
{
    test::TempDir dir;
    const QString top = dir.file(QStringLiteral("needle.txt"), "x");
    const QString nested = dir.file(QStringLiteral("sub/Needle-two.md"), "y");
    dir.file(QStringLiteral("other.txt"), "needle inside");
    for (const SearchMode mode : SearchModes::allCases) {
        SearchEngine engine;
        engine.search(QStringLiteral("needle"), dir.path(), mode, {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !engine.isSearching(); }, 30000));
        QStringList found;
        for (const SearchResult& result : engine.results())
            found.append(result.item().path());
        // The order of equal hits may differ between modes, so the paths are sorted; "needle.txt"
        // comes before "sub/Needle-two.md".
        found.sort();
        EXPECT_EQ(found, (QStringList{top, nested})) << SearchModes::rawValue(mode).toStdString();
        EXPECT_EQ(engine.error(), nullptr);
    }
}

}  // namespace
