/*
 * Runs the same queries through a plocate index and through the provider's own folder walk, and
 * expects the same hits from both. A fixture builds one small tree whose names, sizes, times and
 * contents each serve some query, and a table of cases is checked against it for either way of
 * searching. Further tests cover what differs between the two ways, a search started while another
 * is running, and the order in which a walk reports. The last ones check name folding and the
 * pattern given to locate, without any files.
 */
#include "Quillmast/model/search/SpotlightSearchProvider.h"

#include "Quillmast/model/search/SpotlightPredicate.h"
#include "Quillmast/model/search/SpotlightRun.h"
#include "TessalCore/core/NaturalCompare.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/DirectoryReader.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/process/ProcessRunner.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// One query with its options and the hits it must give. The setUp function changes default
// options, and expected holds paths relative to the searched folder in QStringList::sort() order,
// where upper-case letters come before lower-case ones.
struct RowCase
{
    const char* name;
    QString query;
    std::function<void(ExtendedSearchOptions&)> setUp;
    QStringList expected;
};

// Holds the tree that the searches run over. The constructor fills it before each test, so a test
// may add files without affecting the others, but a new file here can change the expected hits of
// several rows in checkRows().
class SpotlightSearchProviderTest : public ::testing::Test
{
protected:
    SpotlightSearchProviderTest()
    {
        m_dir.file(QStringLiteral("Report.txt"), "alpha\n");
        m_dir.mkdir(QStringLiteral("report"));
        m_dir.file(QStringLiteral("sub/deep/report.md"), "x");
        m_dir.file(QStringLiteral("r\u00e9sum\u00e9.md"), "x");
        m_dir.file(QStringLiteral("RESUME.txt"), "x");
        m_dir.file(QStringLiteral("notes.TXT"), "12345");
        m_dir.file(QStringLiteral("big.log"), QByteArray(5000, 'x'));
        m_dir.file(QStringLiteral("content.txt"), "Cr\u00e8me br\u00fbl\u00e9e\n");
        const QString old = m_dir.file(QStringLiteral("old.txt"), "x");
        // Sets access and modification time to the start of 2000 in UTC. The date rows compare
        // with 978307200, the start of 2001, so this file lies before that bound and the freshly
        // written ones after it.
        const timespec times[2]{{946684800, 0}, {946684800, 0}};
        ::utimensat(AT_FDCWD, PathCodec::encode(old).constData(), times, 0);
        // These are names that match "report" but must stay out of the hits: one in a hidden
        // folder, and one in a folder outside the tree that can be reached through a symbolic link
        // only.
        m_dir.file(QStringLiteral(".hidden/report.txt"), "x");
        m_outside.file(QStringLiteral("report-outside.txt"), "x");
        m_dir.symlink(m_outside.path(), QStringLiteral("linked"));
        m_withoutIndex.searchFolders = {};
    }

    // A private plocate index of the temp tree, as updatedb builds one.
    std::optional<SearchTools> indexed()
    {
        SearchTools tools;
        tools.locateDatabase = m_index(QStringLiteral("plocate.db"));
        ProcessRequest request;
        request.program = QStringLiteral("/usr/bin/updatedb");
        // The empty prune lists override the system's updatedb settings, which commonly leave out
        // temporary folders and would drop the whole tree. Without the visibility requirement,
        // locate reports entries without checking at query time that the user can see their
        // folders.
        request.arguments = {"--database-root",
                             m_dir.path(),
                             "--output",
                             tools.locateDatabase,
                             "--prunepaths",
                             "",
                             "--prunefs",
                             "",
                             "--prunenames",
                             "",
                             "--require-visibility",
                             "no"};
        // Whether the program exists is tested before it is run. An index that cannot be built, or
        // a missing plocate, gives no value, and the caller then decides between skipping and
        // failing.
        if (!QFile::exists(request.program) || !ProcessRunner::run(request).succeeded() || !tools.plocate())
            return std::nullopt;
        return tools;
    }

    // Drains the whole search and returns the hits' paths relative to the tree; the extra 1 drops
    // the slash after the folder. The names are sorted, so rows do not depend on the order of the
    // hits, while the results handed out keep the provider's order.
    QStringList run(SpotlightSearchProvider& provider, const QString& query,
                    const ExtendedSearchOptions& options, std::vector<SearchResult>* results = nullptr)
    {
        QStringList names;
        std::vector<SearchResult> hits = provider.search(query, m_dir.path(), options).drain();
        for (const SearchResult& hit : hits) {
            EXPECT_EQ(hit.source(), SearchResult::SearchSource::spotlight);
            names.append(hit.item().path().mid(m_dir.path().size() + 1));
        }
        if (results)
            *results = std::move(hits);
        names.sort();
        return names;
    }

    // Runs all rows through one provider, so each search must also leave it ready for the next.
    // The tools passed in decide whether an index is used.
    void checkRows(SearchTools tools)
    {
        // The size limits include the bound itself: with a largest size of 5, notes.TXT with its 5
        // bytes is found, while Report.txt with 6 is not. Folders drop out as soon as either size
        // limit is set.
        const std::vector<RowCase> cases{
            {"name folds case", "report", [](auto&) {}, {"Report.txt", "report", "sub/deep/report.md"}},
            {"case-sensitive name", "Report", [](auto& o) { o.caseSensitive = true; }, {"Report.txt"}},
            {"a regular expression folds case",
             "Report",
             [](auto& o) {
                 // Case sensitivity has no effect on a regular expression: "Report" still finds
                 // the lower-case names with this flag set.
                 o.caseSensitive = true;
                 o.useRegex = true;
             },
             {"Report.txt", "report", "sub/deep/report.md"}},
            {"name folds accents", "resume", [](auto&) {}, {"RESUME.txt", "r\u00e9sum\u00e9.md"}},
            {"case-sensitive keeps accents",
             "r\u00e9sum\u00e9",
             [](auto& o) { o.caseSensitive = true; },
             {"r\u00e9sum\u00e9.md"}},
            {"types end the name, folded",
             "",
             [](auto& o) { o.fileTypes = QSet<QString>{"MD"}; },
             {"r\u00e9sum\u00e9.md", "sub/deep/report.md"}},
            {"least size leaves folders out", "", [](auto& o) { o.minFileSize = 100; }, {"big.log"}},
            {"largest size",
             "o",
             [](auto& o) { o.maxFileSize = 5; },
             {"notes.TXT", "old.txt", "sub/deep/report.md"}},
            {"modified before",
             "",
             [](auto& o) { o.modifiedBefore = QDateTime::fromSecsSinceEpoch(978307200); },
             {"old.txt"}},
            {"modified after",
             "old",
             [](auto& o) { o.modifiedAfter = QDateTime::fromSecsSinceEpoch(978307200); },
             {}},
            {"content folds case and accents",
             "CREME BRULEE",
             [](auto& o) { o.contentSearch = true; },
             {"content.txt"}},
            {"content or name", "alpha", [](auto& o) { o.contentSearch = true; }, {"Report.txt"}},
        };
        SpotlightSearchProvider provider(tools);
        for (const RowCase& c : cases) {
            ExtendedSearchOptions options;
            c.setUp(options);
            EXPECT_EQ(run(provider, c.query, options), c.expected) << c.name;
        }
        std::vector<SearchResult> hits;
        run(provider, QStringLiteral("REPORT"), {}, &hits);
        // A name equal to the whole query scores 2 and one that just contains it scores 1. Case is
        // folded, so "REPORT" equals the folder "report", but the extension counts, so Report.txt
        // gets 1.
        for (const SearchResult& hit : hits)
            EXPECT_EQ(hit.relevanceScore(), hit.item().name() == QLatin1String("report") ? 2.0 : 1.0);
        ExtendedSearchOptions one;
        one.maxResults = 1;
        EXPECT_EQ(run(provider, QStringLiteral("report"), one).size(), 1);
    }

    test::TempDir m_dir;
    test::TempDir m_outside;
    test::TempDir m_index;
    SearchTools m_withoutIndex;
};

TEST_F(SpotlightSearchProviderTest, PredicateRowsOverItsOwnWalk)
{
    checkRows(m_withoutIndex);
}

TEST_F(SpotlightSearchProviderTest, PredicateRowsOverAPrivatePlocateIndex)
{
    const std::optional<SearchTools> tools = indexed();
    if (!tools) {
        // A machine without plocate skips the test, but on CI this is a failure, so that the index
        // rows cannot silently stop running there.
        if (qEnvironmentVariableIsSet("CI"))
            FAIL() << "plocate is missing: scripts/install-deps.sh installs it";
        GTEST_SKIP() << "plocate is not installed";
    }
    checkRows(*tools);
}

TEST_F(SpotlightSearchProviderTest, TheIndexKnowsOnlyWhatItHeldWhenItWasBuilt)
{
    const std::optional<SearchTools> tools = indexed();
    if (!tools) {
        if (qEnvironmentVariableIsSet("CI"))
            FAIL() << "plocate is missing: scripts/install-deps.sh installs it";
        GTEST_SKIP() << "plocate is not installed";
    }
    // Written after the index was built, so the walk alone can see it.
    m_dir.file(QStringLiteral("late report.txt"), "x");
    SpotlightSearchProvider index(*tools);
    SpotlightSearchProvider walk(m_withoutIndex);
    EXPECT_FALSE(run(index, QStringLiteral("report"), {}).contains(QStringLiteral("late report.txt")));
    EXPECT_TRUE(run(walk, QStringLiteral("report"), {}).contains(QStringLiteral("late report.txt")));
    // A folder the index leaves out gives no hits.
    EXPECT_TRUE(index.search(QStringLiteral("report"), m_outside.path(), {}).drain().empty());
}

TEST_F(SpotlightSearchProviderTest, ANewSearchEndsTheOldStreamFirst)
{
    for (int i = 0; i < 200; ++i)
        m_dir.file(QStringLiteral("many/alpha%1").arg(i));
    SpotlightSearchProvider provider(m_withoutIndex);
    // Cancelling with no search started must do no harm.
    provider.cancel();
    AsyncStream<SearchResult> first = provider.search(QStringLiteral("alpha"), m_dir.path(), {});
    AsyncStream<SearchResult> second = provider.search(QStringLiteral("notes"), m_dir.path(), {});
    // The first stream may have been cut short at any point, so the number of its hits is left
    // open. Draining it must still come to an end, and none of the second search's hits may turn
    // up in it.
    for (const SearchResult& hit : first.drain())
        EXPECT_TRUE(hit.item().name().contains(QStringLiteral("alpha")));
    const std::vector<SearchResult> hits = second.drain();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].item().name(), QStringLiteral("notes.TXT"));
    provider.cancel();
}

// The hits of a plain walk of one folder after another: a folder's hits by
// name, then each folder below it in the order it is listed.
void appendWalkOrder(const QString& folder, bool contentSearch, QStringList& paths)
{
    const FileDescriptor fd(::open(PathCodec::encode(folder).constData(), O_RDONLY | O_DIRECTORY));
    QStringList hits;
    QStringList below;
    for (const QByteArray& raw : DirectoryReader::names(fd.get(), folder, false)) {
        const QString path = folder + QLatin1Char('/') + PathCodec::decode(raw);
        // A folder is noted for the descent and can still be a hit by its own name below.
        if (QFileInfo(path).isDir())
            below.append(path);
        QFile file(path);
        const bool inText = contentSearch && !QFileInfo(path).isDir() && file.open(QIODevice::ReadOnly)
            && file.readAll().contains("hit");
        // The last part of the path alone is compared, so a file does not match because a folder
        // above it has "hit" in its name.
        if (path.section(QLatin1Char('/'), -1).contains(QLatin1String("hit")) || inText)
            hits.append(path);
    }
    // Numbers in names compare by value, so hit9.txt comes before hit12.txt.
    std::stable_sort(hits.begin(), hits.end(), [](const QString& a, const QString& b) {
        return naturalCompare(a.section(QLatin1Char('/'), -1), b.section(QLatin1Char('/'), -1)) < 0;
    });
    paths.append(hits);
    for (const QString& path : std::as_const(below))
        appendWalkOrder(path, contentSearch, paths);
}

// The shape of one generated tree: how many folders it has, how many files are in each, and
// whether file contents are searched too.
struct WalkCase
{
    const char* name;
    bool contentSearch;
    int folders;
    int filesPerFolder;
};

class SpotlightWalkOrderTest : public ::testing::TestWithParam<WalkCase>
{
};

// Folders read side by side on the pool still report in the walk's order,
// each hit once, in trees wider and deeper than the folders read ahead.
TEST_P(SpotlightWalkOrderTest, FoldersReadAheadReportInTheWalksOrder)
{
    const WalkCase& c = GetParam();
    test::TempDir dir;
    for (int i = 0; i < c.folders; ++i) {
        // Spreads the folders over at most seven parents: folder 8 becomes d1/e8, next to d1/e1.
        // Each also gets a subfolder that is a hit itself and has to be descended into.
        const QString folder = QStringLiteral("d%1/e%2/").arg(i % 7).arg(i);
        dir.mkdir(folder + QStringLiteral("hit-folder"));
        // Every third file matches by name and every fifth by content. File 0 matches both ways
        // and must be reported once; file 5, present in the large folders only, is found by its
        // content alone.
        for (int f = 0; f < c.filesPerFolder; ++f)
            dir.file(folder
                         + (f % 3 == 0 ? QStringLiteral("hit%1.txt") : QStringLiteral("other%1.txt")).arg(f),
                     f % 5 == 0 ? "a hit inside" : "nothing");
    }
    QStringList expected;
    appendWalkOrder(dir.path(), c.contentSearch, expected);
    ExtendedSearchOptions options;
    options.contentSearch = c.contentSearch;
    // Far above the number of hits in any of the trees, so that the limit never cuts the list
    // short.
    options.maxResults = 1'000'000;
    SearchTools withoutIndex;
    withoutIndex.searchFolders = {};
    SpotlightSearchProvider provider(withoutIndex);
    QStringList found;
    // The hits are not sorted here, unlike in the fixture's run(), because their order is what is
    // being tested.
    for (const SearchResult& hit : provider.search(QStringLiteral("hit"), dir.path(), options).drain())
        found.append(hit.item().path());
    EXPECT_EQ(found, expected);
    // Guards against two empty lists passing as equal. With 120 folders of 4 files there are 3
    // hits in each, the subfolder, hit0.txt and hit3.txt, which makes 360.
    EXPECT_GT(expected.size(), c.folders);
}

INSTANTIATE_TEST_SUITE_P(Trees, SpotlightWalkOrderTest,
                         ::testing::Values(WalkCase{"manyFolders", false, 120, 4},
                                           WalkCase{"manyFoldersWithContent", true, 120, 4},
                                           WalkCase{"largeFoldersWithContent", true, 3, 700}),
                         [](const ::testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

// Plain ASCII names fold exactly as their accented, decomposed and
// upper-case forms do, so a name query finds all of them alike.
TEST(SpotlightPredicateTest, AsciiNamesFoldLikeTheirAccentedForms)
{
    const QString ascii = SpotlightPredicate::folded(QStringLiteral("Cafe Notes.TXT"));
    EXPECT_EQ(ascii, QStringLiteral("cafe notes.txt"));
    // The accented letter comes both as one code point and as "e" followed by a combining accent;
    // both must fold to a plain "e".
    for (const QString& other :
         {QStringLiteral("CAF\u00c9 notes.txt"), QStringLiteral("cafe\u0301 NOTES.txt"),
          QStringLiteral("Caf\u00e9 Notes.TXT")})
        EXPECT_EQ(SpotlightPredicate::folded(other), ascii) << other.toStdString();
    // The signs next to the letter ranges in ASCII, such as "@" and "[" around the capitals, must
    // stay as they are; only the "Z" changes.
    EXPECT_EQ(SpotlightPredicate::folded(QStringLiteral("a~[Z]@`{}")), QStringLiteral("a~[z]@`{}"));
}

TEST(SpotlightRunTest, TheLocatePatternAnchorsTheEscapedFolder)
{
    // The root already ends in a slash and gets no second one. Other folders have one added, so
    // that a search in /docs does not take in /docs2.
    EXPECT_EQ(SpotlightRun::locatePattern(QStringLiteral("/")), QStringLiteral("^/"));
    EXPECT_EQ(SpotlightRun::locatePattern(QStringLiteral("/a.b/c(1)[x]*+?{2}|^$\\")),
              QStringLiteral("^/a\\.b/c\\(1\\)\\[x\\]\\*\\+\\?\\{2\\}\\|\\^\\$\\\\/"));
}

}  // namespace
