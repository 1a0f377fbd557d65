/*
 * Runs RemoteSearchProvider over real files in a temporary folder, reached through a provider that
 * logs listings and reads. Tests can therefore check what was found and also what was never asked
 * for. The fixture's run drains the result stream, which waits for the walk to end, and turns each
 * result into a Hit with a path relative to the search folder. Tests with several hits sort them
 * before comparing, so the order of the walk is not part of what they check. The provider has to
 * be set up before the search starts, because only its two logs are guarded by the mutex.
 */
#include "Quillmast/model/search/RemoteSearchProvider.h"

#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/AppPaths.h"
#include "tests/Quillmast/search/TestPdf.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QHash>
#include <QProcess>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace remoteSearchProviderTest {

namespace {

// The local disk as a remote pane's provider: it records what is listed and
// read, can hold listings below the search folder until the test lets them
// go, and can add entries of its own to a folder's listing.
class RecordingProvider : public LocalProvider
{
public:
    // root has to be the very string given to the search as its folder. ls compares the two as
    // text to let the first listing through while the others are held.
    explicit RecordingProvider(QString root)
        : LocalProvider(QStringLiteral("/"))
        , m_root(std::move(root))
    {
    }

    // The path is logged before any waiting, so a listing that is still held already counts as
    // listed.
    AsyncStream<FileItem> ls(const QString& path, bool includeHidden) override
    {
        {
            // The lock ends with this block, before the wait on the gate. Held any longer, it
            // would block listed() in the test for as long as the listing waits.
            std::lock_guard lock(m_mutex);
            m_listed.append(path);
        }
        // Each listing below the root uses up one permit. After 60 seconds without one the stream
        // fails, so a mistake in a test ends as an error and not as a hang.
        if (m_holdListings && path != m_root && !gate.tryAcquire(1, 60000))
            return AsyncStream<FileItem>::failed(std::runtime_error("never let go"));
        const QList<FileItem> extra = m_extra.value(path);
        if (extra.isEmpty())
            return LocalProvider::ls(path, includeHidden);
        // The real entries are drained first so that the added ones can follow them in a single
        // stream.
        std::vector<FileItem> entries = LocalProvider::ls(path, includeHidden).drain();
        entries.insert(entries.end(), extra.cbegin(), extra.cend());
        // The entries are captured by value because the producer is handed to a pool thread and
        // may run after ls has returned and its locals are gone.
        return AsyncStream<FileItem>::run(QThreadPool::globalInstance(), [entries](const auto& continuation) {
            for (const FileItem& entry : entries)
                continuation.yield(entry);
        });
    }

    // Logs the bare file name, so tests can compare without the temporary folder's path. Files of
    // the same name in different folders look alike in this log.
    void readStream(const QString& path, const ByteStream::Sink& sink) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_read.append(QFileInfo(path).fileName());
        }
        LocalProvider::readStream(path, sink);
    }

    // Neither this flag nor the added entries are locked, so both are set before the search begins
    // to list.
    void holdListings() { m_holdListings = true; }
    void addEntry(const QString& folder, const FileItem& entry) { m_extra[folder].append(entry); }

    // Returns a copy made under the lock, since the walk may still be appending.
    QStringList listed() const
    {
        std::lock_guard lock(m_mutex);
        return m_listed;
    }
    QStringList readPaths() const
    {
        std::lock_guard lock(m_mutex);
        return m_read;
    }

    // Starts with no permits, so after holdListings each folder below the root waits until the
    // test releases one.
    QSemaphore gate;

private:
    const QString m_root;
    bool m_holdListings = false;
    QHash<QString, QList<FileItem>> m_extra;
    // Mutable so that the const getters can lock it.
    mutable std::mutex m_mutex;
    QStringList m_listed;
    QStringList m_read;
};

// What the tests compare of a result. Context, line and column are present for a content match and
// absent for a name match. Line and column count from 1.
struct Hit
{
    QString path;
    double score;
    std::optional<QString> context;
    std::optional<qint64> line;
    std::optional<qint64> column;
};

ExtendedSearchOptions withContent()
{
    ExtendedSearchOptions options;
    options.contentSearch = true;
    return options;
}

class RemoteSearchProviderTest : public ::testing::Test
{
protected:
    std::vector<Hit> run(const QString& query, const ExtendedSearchOptions& options = {})
    {
        std::vector<Hit> hits;
        for (const SearchResult& result : m_search.search(m_provider, query, m_dir.path(), options).drain()) {
            EXPECT_EQ(result.source(), SearchResult::SearchSource::provider);
            // Cuts the search folder and the slash after it: with the folder /tmp/x, the path
            // /tmp/x/sub/a.txt becomes sub/a.txt.
            hits.push_back({result.item().path().mid(m_dir.path().size() + 1), result.relevanceScore(),
                            result.matchContext(), result.matchLine(), result.matchColumn()});
        }
        return hits;
    }

    // Sorting makes the comparison independent of the walk's order. Duplicates are kept, so a file
    // reported twice fails the test. Upper case sorts before lower case, which is why Report.txt
    // comes before report/inner report.md in the expected lists.
    static QStringList paths(const std::vector<Hit>& hits)
    {
        QStringList paths;
        for (const Hit& hit : hits)
            paths.append(hit.path);
        paths.sort();
        return paths;
    }

    // Writes a file of exactly the given size that begins with needle. The six letters replace six
    // filler bytes, so the length stays the same; size must be at least 6.
    void sized(const QString& name, qint64 size)
    {
        QByteArray bytes(qsizetype(size), 'x');
        bytes.replace(0, 6, "needle");
        m_dir.file(name, bytes);
    }

    // Declared before the provider, whose initializer reads its path. Members are initialized in
    // the order of declaration.
    test::TempDir m_dir;
    std::shared_ptr<RecordingProvider> m_provider = std::make_shared<RecordingProvider>(m_dir.path());
    RemoteSearchProvider m_search;
};

TEST_F(RemoteSearchProviderTest, FilesMatchByNameAndFoldersAreWalkedButNeverHits)
{
    m_dir.file(QStringLiteral("Report.txt"), "x");
    m_dir.file(QStringLiteral("report/inner report.md"), "x");
    m_dir.file(QStringLiteral("report/other.md"), "x");
    m_dir.file(QStringLiteral(".report-hidden"), "x");
    EXPECT_EQ(paths(run(QStringLiteral("REPORT"))),
              (QStringList{QStringLiteral("Report.txt"), QStringLiteral("report/inner report.md")}));
    // Without recursion the file inside report is not reached, and asking for hidden files brings
    // in .report-hidden.
    ExtendedSearchOptions options;
    options.recursive = false;
    options.includeHidden = true;
    EXPECT_EQ(paths(run(QStringLiteral("report"), options)),
              (QStringList{QStringLiteral(".report-hidden"), QStringLiteral("Report.txt")}));
    // The earlier options still apply. The hidden file now drops out because its r is lower case.
    options.caseSensitive = true;
    EXPECT_EQ(paths(run(QStringLiteral("Report"), options)), QStringList{QStringLiteral("Report.txt")});
}

TEST_F(RemoteSearchProviderTest, ANameAndContentMatchGiveTwoHitsAndTheContentCarriesItsPlace)
{
    m_dir.file(QStringLiteral("needle.txt"), "first line\n  needle here\nneedle again\n");
    m_dir.file(QStringLiteral("plain.txt"), "no match\r\nthe needle\n");
    std::vector<Hit> hits = run(QStringLiteral("needle"), withContent());
    // Swapping the scores between the two sides sorts them downwards within a path, so the name
    // match (1.0) comes before the content match (0.9).
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        return std::tie(a.path, b.score) < std::tie(b.path, a.score);
    });
    // Two hits for needle.txt and one for plain.txt. The second matching line of needle.txt adds
    // none, as a file gives one content hit, for its first match.
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].path, QStringLiteral("needle.txt"));
    EXPECT_EQ(hits[0].score, 1.0);
    EXPECT_FALSE(hits[0].context || hits[0].line || hits[0].column);
    EXPECT_EQ(hits[1].path, QStringLiteral("needle.txt"));
    EXPECT_EQ(hits[1].score, 0.9);
    EXPECT_EQ(hits[1].context, QStringLiteral("needle here"));
    EXPECT_EQ(hits[1].line, 2);
    // Two spaces come before the word, so it starts at column 3. The column refers to the line as
    // stored, while the context has been trimmed.
    EXPECT_EQ(hits[1].column, 3);
    // CR LF ends two lines.
    EXPECT_EQ(hits[2].path, QStringLiteral("plain.txt"));
    EXPECT_EQ(hits[2].line, 3);
    EXPECT_EQ(hits[2].column, 5);
}

// The line has 49 + 3 + 48 = 100 characters, so both sides are cut to 30 and marked with dots. The
// column stays 50, the place in the full line, although the word starts at character 34 of the
// context.
TEST_F(RemoteSearchProviderTest, AContextKeepsThirtyCharactersEachSide)
{
    const QByteArray before(49, 'a');
    const QByteArray after(48, 'b');
    m_dir.file(QStringLiteral("long.txt"), before + "foo" + after);
    const std::vector<Hit> hits = run(QStringLiteral("foo"), withContent());
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].context,
              QStringLiteral("...") + QString(30, QLatin1Char('a')) + QStringLiteral("foo")
                  + QString(30, QLatin1Char('b')) + QStringLiteral("..."));
    EXPECT_EQ(hits[0].column, 50);
}

// All five files contain the word. Makefile has no extension and is passed over, while
// build.makefile is read for its extension.
TEST_F(RemoteSearchProviderTest, OnlyTextLikeExtensionsAreReadWhateverTheirCase)
{
    for (const char* name : {"notes.TXT", "Makefile", "build.makefile", "photo.jpg", "data.bin"})
        m_dir.file(QString::fromLatin1(name), "a needle inside\n");
    const std::vector<Hit> hits = run(QStringLiteral("needle"), withContent());
    EXPECT_EQ(paths(hits), (QStringList{QStringLiteral("build.makefile"), QStringLiteral("notes.TXT")}));
    // Checking the reads as well shows that the other files were ruled out by name, not read and
    // then dropped.
    QStringList read = m_provider->readPaths();
    read.sort();
    EXPECT_EQ(read, (QStringList{QStringLiteral("build.makefile"), QStringLiteral("notes.TXT")}));
}

// The limit is inclusive: a file of exactly kContentLimit bytes is searched, and one byte more
// keeps it from being opened.
TEST_F(RemoteSearchProviderTest, AFileOverTheLimitIsNeverRead)
{
    sized(QStringLiteral("exact.txt"), RemoteSearchProvider::kContentLimit);
    sized(QStringLiteral("over.txt"), RemoteSearchProvider::kContentLimit + 1);
    EXPECT_EQ(paths(run(QStringLiteral("needle"), withContent())), QStringList{QStringLiteral("exact.txt")});
    EXPECT_EQ(m_provider->readPaths(), QStringList{QStringLiteral("exact.txt")});
}

// The file matches by name and by content. The name hit comes first and uses up the limit of one,
// so the content is not fetched.
TEST_F(RemoteSearchProviderTest, TheResultLimitEndsTheWalkBeforeTheMatchingFileIsRead)
{
    m_dir.file(QStringLiteral("needle.txt"), "needle\n");
    ExtendedSearchOptions options = withContent();
    options.maxResults = 1;
    const std::vector<Hit> hits = run(QStringLiteral("needle"), options);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].score, 1.0);
    EXPECT_TRUE(m_provider->readPaths().isEmpty());
}

// An absent set and an empty one both mean no filter, and a type given in lower case also matches
// an upper case extension.
struct TypeCase
{
    const char* name;
    std::optional<QSet<QString>> fileTypes;
    QStringList expected;
};

// Adds the parameter through WithParamInterface because the fixture already derives from Test,
// which TestWithParam would bring in a second time.
class RemoteSearchTypeTest : public RemoteSearchProviderTest, public ::testing::WithParamInterface<TypeCase>
{
};

TEST_P(RemoteSearchTypeTest, FileTypesFilterOnlyWhenGiven)
{
    for (const char* name : {"a.TXT", "b.md", "c"})
        m_dir.file(QString::fromLatin1(name), "x");
    ExtendedSearchOptions options;
    options.fileTypes = GetParam().fileTypes;
    // An empty query matches each name, so the type filter alone decides the outcome.
    EXPECT_EQ(paths(run(QString(), options)), GetParam().expected);
}

// The last argument turns the case name into part of the test's name, so names must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, RemoteSearchTypeTest,
    ::testing::Values(TypeCase{"absent",
                               std::nullopt,
                               {QStringLiteral("a.TXT"), QStringLiteral("b.md"), QStringLiteral("c")}},
                      TypeCase{"empty",
                               QSet<QString>{},
                               {QStringLiteral("a.TXT"), QStringLiteral("b.md"), QStringLiteral("c")}},
                      TypeCase{"txt", QSet<QString>{QStringLiteral("txt")}, {QStringLiteral("a.TXT")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RemoteSearchProviderTest, AnInvalidExpressionIsPlainTextAndWordAndBoundsOptionsDoNothing)
{
    m_dir.file(QStringLiteral("a[b.txt"), "x");
    m_dir.file(QStringLiteral("ab.txt"), "x");
    m_dir.file(QStringLiteral("nested.txt"), "x");
    ExtendedSearchOptions options;
    options.useRegex = true;
    // A lone [ opens a character class that never closes, so it does not compile and is searched
    // for literally.
    EXPECT_EQ(paths(run(QStringLiteral("["), options)), QStringList{QStringLiteral("a[b.txt")});
    // This one compiles: .? takes the [ in a[b.txt and nothing in ab.txt.
    EXPECT_EQ(paths(run(QStringLiteral("^a.?b"), options)),
              (QStringList{QStringLiteral("a[b.txt"), QStringLiteral("ab.txt")}));
    // Each of these options would drop nested.txt if it were applied: est is not a whole word
    // there, nest is excluded, the file has one byte, and it was not modified a year from now.
    ExtendedSearchOptions ignored;
    ignored.wholeWord = true;
    ignored.excludePatterns = {QStringLiteral("nest")};
    ignored.minFileSize = 100;
    ignored.modifiedAfter = QDateTime::currentDateTimeUtc().addYears(1);
    EXPECT_EQ(paths(run(QStringLiteral("est"), ignored)), QStringList{QStringLiteral("nested.txt")});
}

// sub/up leads back to the search folder and again leads to sub. Entering either would report
// match.txt a second time under another path.
TEST_F(RemoteSearchProviderTest, FoldersListedAsLinksAreNotEntered)
{
    m_dir.file(QStringLiteral("sub/match.txt"), "x");
    m_dir.symlink(QStringLiteral(".."), QStringLiteral("sub/up"));
    m_dir.symlink(QStringLiteral("sub"), QStringLiteral("again"));
    EXPECT_EQ(paths(run(QStringLiteral("match"))), QStringList{QStringLiteral("sub/match.txt")});
}

// The added entry is a plain folder, not a link, so the link rule does not stop it. Its path is
// the search folder with a slash at the end, which must still be recognized as already walked. Two
// listings remain, the root and sub.
TEST_F(RemoteSearchProviderTest, AFolderPathIsWalkedOnceSoACycleEnds)
{
    m_dir.file(QStringLiteral("sub/match.txt"), "x");
    FileItem back;
    back.setNameInFolder(m_dir("sub"), QStringLiteral("back"));
    back.setPath(m_dir.path() + QLatin1Char('/'));
    back.setDirectory(true);
    m_provider->addEntry(m_dir("sub"), back);
    EXPECT_EQ(paths(run(QStringLiteral("match"))), QStringList{QStringLiteral("sub/match.txt")});
    EXPECT_EQ(m_provider->listed().size(), 2);
}

// One permit lets a single folder be listed, which yields the first hit, and then the stream is
// dropped. The ten permits that follow are more than the four folders left need, so only the
// dropped stream can end the walk. Walking on would make six listings.
TEST_F(RemoteSearchProviderTest, DroppingTheStreamStopsFurtherListings)
{
    for (int i = 0; i < 5; ++i)
        m_dir.file(QStringLiteral("d%1/match.txt").arg(i), "x");
    m_provider->holdListings();
    // Held in an optional so that the test can destroy the stream while the walk is still going.
    std::optional<AsyncStream<SearchResult>> stream
        = m_search.search(m_provider, QStringLiteral("match"), m_dir.path(), {});
    m_provider->gate.release(1);
    ASSERT_TRUE(stream->next());
    stream.reset();
    m_provider->gate.release(10);
    // The walk lets go of the provider when it ends.
    for (int i = 0; i < 60000 && m_provider.use_count() > 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(m_provider.use_count(), 1);
    // The root, the folder that gave the hit and at most one listing under way.
    EXPECT_LE(m_provider->listed().size(), 3);
}

// The broken files contain the word in their raw bytes but must give no hit, because these types
// are searched by their extracted text.
TEST_F(RemoteSearchProviderTest, PdfAndOfficeTextIsSearchedAndNoTemporaryFileStays)
{
    test::ScopedHome home;
    m_dir.file(QStringLiteral("paper.pdf"), test::pdfShowing("a pdf needle"));
    m_dir.file(QStringLiteral("broken.pdf"), "needle but no pdf");
    m_dir.file(QStringLiteral("letter.odt.parts/content.xml"),
               "<office:text><text:p>an odt needle</text:p></office:text>");
    QProcess zip;
    zip.setWorkingDirectory(m_dir(QStringLiteral("letter.odt.parts")));
    zip.start(QStringLiteral("/usr/bin/zip"),
              {QStringLiteral("-q"), m_dir(QStringLiteral("letter.odt")), QStringLiteral("content.xml")});
    ASSERT_TRUE(zip.waitForFinished(60000));
    ASSERT_EQ(zip.exitCode(), 0);
    m_dir.file(QStringLiteral("broken.docx"), "needle but no document");
    ExtendedSearchOptions options = withContent();
    // The type filter also keeps out content.xml, the source of the odt file, which lies in the
    // search folder and contains the word.
    options.fileTypes = QSet<QString>{QStringLiteral("pdf"), QStringLiteral("odt"), QStringLiteral("docx")};
    std::vector<Hit> hits = run(QStringLiteral("needle"), options);
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.path < b.path; });
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].path, QStringLiteral("letter.odt"));
    EXPECT_EQ(hits[0].context, QStringLiteral("an odt needle"));
    EXPECT_EQ(hits[1].path, QStringLiteral("paper.pdf"));
    EXPECT_EQ(hits[1].context, QStringLiteral("a pdf needle"));
    EXPECT_TRUE(QDir(AppPaths::tempRoot()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

}  // namespace

}  // namespace remoteSearchProviderTest
