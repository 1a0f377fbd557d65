/*
 * Runs DeepSearchProvider over small trees in a temporary folder and checks scores, filters,
 * limits, ignore files, cancelling and the order of the hits. The run helper drains a search and
 * reduces its results to name, score and line, with names relative to the temporary folder. Tests
 * that care only which files were found compare sorted names; the one about order keeps the
 * sequence as it came. Content cases put the word "needle" into files that may or may not be read.
 */
#include "Quillmast/model/search/DeepSearchProvider.h"

#include "TessalCore/core/PathCodec.h"
#include "tests/support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

struct Hit
{
    QString name;
    double score;
    std::optional<qint64> line;
};

class DeepSearchProviderTest : public ::testing::Test
{
protected:
    // An empty folder means the whole temporary folder. The source of each result is checked here,
    // so the tests that call run need not repeat it.
    std::vector<Hit> run(const QString& query, ExtendedSearchOptions options = {}, const QString& folder = {})
    {
        AsyncStream<SearchResult> stream
            = m_provider.search(query, folder.isEmpty() ? m_dir.path() : folder, options);
        std::vector<Hit> hits;
        for (const SearchResult& result : stream.drain()) {
            EXPECT_EQ(result.source(), SearchResult::SearchSource::deep);
            // Cuts the temporary folder and its slash; the name keeps any subfolders, as in
            // "skip/f.txt".
            hits.push_back({result.item().path().mid(m_dir.path().size() + 1), result.relevanceScore(),
                            result.matchLine()});
        }
        return hits;
    }

    // Sorted, so it says nothing about the order in which the hits came.
    static QStringList names(const std::vector<Hit>& hits)
    {
        QStringList names;
        for (const Hit& hit : hits)
            names.append(hit.name);
        names.sort();
        return names;
    }

    // Makes a file of exactly this many bytes that begins with the word. Replacing six bytes by
    // six keeps the length, which holds for sizes of at least 6.
    void sized(const QString& name, qint64 size, char fill = 'x')
    {
        QFile file(m_dir(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray bytes(qsizetype(size), fill);
        bytes.replace(0, 6, "needle");
        file.write(bytes);
    }

    test::TempDir m_dir;
    DeepSearchProvider m_provider;
};

TEST_F(DeepSearchProviderTest, NamesScoreByKindAndExactness)
{
    // Needs a file system that keeps Report and REPORT apart, since both lie in the same folder.
    // The folder scores 2, and both files score 1, even the one that differs from the query only
    // in case.
    m_dir.mkdir(QStringLiteral("Report"));
    m_dir.file(QStringLiteral("REPORT"), "x");
    m_dir.file(QStringLiteral("Report/old report.txt"), "x");
    m_dir.file(QStringLiteral("other.txt"), "x");
    const std::vector<Hit> hits = run(QStringLiteral("report"));
    ASSERT_EQ(hits.size(), 3u);
    for (const Hit& hit : hits)
        EXPECT_EQ(hit.score, hit.name == QLatin1String("Report") ? 2.0 : 1.0) << hit.name.toStdString();
    EXPECT_TRUE(run(QStringLiteral("report"),
                    [] {
                        ExtendedSearchOptions o;
                        // A limit of zero means no results, not an unlimited number.
                        o.maxResults = 0;
                        return o;
                    }())
                    .empty());
}

TEST_F(DeepSearchProviderTest, WithoutRecursionAFolderIsReportedButNotEntered)
{
    // The folder and the file in it both match, so the single hit shows that the folder was not
    // entered.
    m_dir.file(QStringLiteral("match/match.txt"), "x");
    ExtendedSearchOptions options;
    options.recursive = false;
    EXPECT_EQ(names(run(QStringLiteral("match"), options)), QStringList{QStringLiteral("match")});
}

TEST_F(DeepSearchProviderTest, ContentHitsAreAtMostFivePerFileAndScoreWithTheName)
{
    QByteArray twelve;
    for (int i = 0; i < 12; ++i)
        twelve += "a needle here\n";
    m_dir.file(QStringLiteral("needle.txt"), twelve);
    m_dir.file(QStringLiteral("plain.txt"), "one needle\n");
    ExtendedSearchOptions options;
    options.contentSearch = true;
    // needle.txt has twelve matching lines but gives five hits, and plain.txt gives one. The name
    // match adds 0.5 to each hit of needle.txt and no hit of its own: all six carry a line.
    const std::vector<Hit> hits = run(QStringLiteral("needle"), options);
    ASSERT_EQ(hits.size(), 6u);
    int named = 0;
    for (const Hit& hit : hits) {
        ASSERT_TRUE(hit.line);
        if (hit.name == QLatin1String("needle.txt")) {
            EXPECT_EQ(hit.score, 1.5);
            ++named;
        } else {
            EXPECT_EQ(hit.score, 1.0);
        }
    }
    EXPECT_EQ(named, 5);
}

TEST_F(DeepSearchProviderTest, FiltersApplyToFilesAndNotToFolders)
{
    m_dir.file(QStringLiteral("A.TXT"), "x");
    m_dir.file(QStringLiteral("b.txt"), "x");
    m_dir.file(QStringLiteral("c"), "x");
    m_dir.file(QStringLiteral("d.md"), "x");
    m_dir.mkdir(QStringLiteral("e.dir"));
    m_dir.file(QStringLiteral("skip/f.txt"), "x");
    ExtendedSearchOptions options;
    // The type is compared without case, so A.TXT stays, while "c", which has no extension, goes.
    // Folders are not filtered by type. The empty query matches each name.
    options.fileTypes = QSet<QString>{QStringLiteral("txt")};
    EXPECT_EQ(names(run(QString(), options)),
              (QStringList{QStringLiteral("A.TXT"), QStringLiteral("b.txt"), QStringLiteral("e.dir"),
                           QStringLiteral("skip"), QStringLiteral("skip/f.txt")}));
    // The pattern takes out skip/f.txt, but the folder skip is still reported.
    options.excludePatterns = {QStringLiteral("skip/")};
    // The files are one byte long, so equal bounds of 1 show that both ends are inclusive.
    options.minFileSize = 1;
    options.maxFileSize = 1;
    EXPECT_EQ(names(run(QString(), options)),
              (QStringList{QStringLiteral("A.TXT"), QStringLiteral("b.txt"), QStringLiteral("e.dir"),
                           QStringLiteral("skip")}));
    // With the upper bound still 1 no file can pass, and just the folders are left.
    options.minFileSize = 2;
    EXPECT_EQ(names(run(QString(), options)), (QStringList{QStringLiteral("e.dir"), QStringLiteral("skip")}));
}

TEST_F(DeepSearchProviderTest, TextFilesAreReadBelowTheLimitOnly)
{
    // The limit is exclusive: one byte below it the file is read, at exactly 10,000,000 bytes it
    // is not.
    sized(QStringLiteral("under.log"), 9'999'999);
    sized(QStringLiteral("at.log"), 10'000'000);
    ExtendedSearchOptions options;
    options.contentSearch = true;
    EXPECT_EQ(names(run(QStringLiteral("needle"), options)), QStringList{QStringLiteral("under.log")});
}

TEST_F(DeepSearchProviderTest, LatinOneTextIsSearchedAndALinkPassesByItsOwnSize)
{
    m_dir.file(QStringLiteral("latin.txt"), "caf\xe9 needle\n");
    sized(QStringLiteral("big.bin"), 10'500'000);
    // The target is too big to be read under its own name. Through the link it is found, because
    // the size checked is that of the link itself.
    m_dir.symlink(m_dir(QStringLiteral("big.bin")), QStringLiteral("link.bin"));
    ExtendedSearchOptions options;
    options.contentSearch = true;
    EXPECT_EQ(names(run(QStringLiteral("needle"), options)),
              (QStringList{QStringLiteral("latin.txt"), QStringLiteral("link.bin")}));
}

TEST_F(DeepSearchProviderTest, FifosAndDevicesInTheTreeAreNotRead)
{
    // Opening a pipe that has no writer would block, and /dev/zero never ends, so trying to read
    // either could hang the search.
    m_dir.fifo(QStringLiteral("pipe"));
    m_dir.symlink(QStringLiteral("/dev/zero"), QStringLiteral("zero"));
    m_dir.file(QStringLiteral("z.txt"), "needle");
    ExtendedSearchOptions options;
    options.contentSearch = true;
    EXPECT_EQ(names(run(QStringLiteral("needle"), options)), QStringList{QStringLiteral("z.txt")});
}

TEST_F(DeepSearchProviderTest, IgnoredEntriesAreNeitherReportedNorVisited)
{
    m_dir.file(QStringLiteral(".qmignore"), "build/\n*.tmp\n");
    m_dir.file(QStringLiteral("build/hit.txt"), "x");
    m_dir.file(QStringLiteral("hit.tmp"), "x");
    m_dir.file(QStringLiteral("hit.txt"), "x");
    ExtendedSearchOptions options;
    // With room for one hit, an ignored entry that was counted would push out hit.txt.
    options.maxResults = 1;
    EXPECT_EQ(names(run(QStringLiteral("hit"), options)), QStringList{QStringLiteral("hit.txt")});
    // Without the ignore file all three turn up: hit.txt, hit.tmp and build/hit.txt.
    options.respectIgnoreFiles = false;
    options.maxResults = 10;
    EXPECT_EQ(names(run(QStringLiteral("hit"), options)).size(), 3);
}

TEST_F(DeepSearchProviderTest, ACancelledWalkEndsAndTheNextSearchRunsToItsEnd)
{
    // The query "f" occurs in the file names but not in the folder names, so a full run gives
    // exactly 300 hits.
    for (int i = 0; i < 300; ++i)
        m_dir.file(QStringLiteral("d%1/f%1.txt").arg(i), "x");
    AsyncStream<SearchResult> cancelled = m_provider.search(QStringLiteral("f"), m_dir.path(), {});
    m_provider.cancel();
    // How far the walk came before the cancel is a matter of timing, so any count up to 300 will
    // do. What matters is that drain returns.
    const std::size_t before = cancelled.drain().size();
    EXPECT_LE(before, 300u);
    // The cancel must not carry over: the next search on the same provider has to find everything.
    EXPECT_EQ(run(QStringLiteral("f")).size(), 300u);
}

TEST_F(DeepSearchProviderTest, ContentHitsComeInTheWalksOrderAndStopAtTheLimit)
{
    // More files than are read ahead, so reads finish out of order.
    for (int folder = 0; folder < 4; ++folder) {
        m_dir.mkdir(QStringLiteral("needle%1").arg(folder));
        // Every seventh file has its word behind 20,000 other bytes, which makes its read slower
        // than that of its neighbours.
        for (int file = 0; file < 150; ++file)
            m_dir.file(QStringLiteral("needle%1/needle%2.txt").arg(folder).arg(file),
                       file % 7 == 0 ? QByteArray(20000, 'x') + "needle\n" : QByteArray("needle\n"));
    }
    const auto paths = [](const std::vector<Hit>& hits) {
        QStringList paths;
        for (const Hit& hit : hits)
            paths.append(hit.name);
        return paths;
    };
    // The name search gives the walk's own order to compare with. Four folders and 4 times 150
    // files make 604 hits.
    const QStringList byName = paths(run(QStringLiteral("needle")));
    ASSERT_EQ(byName.size(), 604);
    ExtendedSearchOptions options;
    options.contentSearch = true;
    // Each file has one matching line and the folders still match by name, so the content search
    // must give the same list in the same order.
    EXPECT_EQ(paths(run(QStringLiteral("needle"), options)), byName);
    options.maxResults = 100;
    // The limit has to keep the first 100 of the walk, not the 100 whose reads finished first.
    EXPECT_EQ(paths(run(QStringLiteral("needle"), options)), byName.mid(0, 100));
}

TEST_F(DeepSearchProviderTest, AMissingFolderEndsTheStreamEmpty)
{
    // A folder that does not exist is no error: the stream ends without a result and drain does
    // not throw.
    EXPECT_TRUE(run(QStringLiteral("x"), {}, m_dir(QStringLiteral("missing"))).empty());
}

TEST_F(DeepSearchProviderTest, APatternReadsEachByteOfANameThatIsNoUtf8AsAReplacementCharacter)
{
    // Two bytes that are not UTF-8 stand between "needle" and "bad". The literal is split because
    // "bad" consists of hex digits and would join the escape.
    const QString undecodable = PathCodec::decode("needle\xff\xfe"
                                                  "bad.txt");
    m_dir.file(undecodable, "x");
    m_dir.file(QStringLiteral("needle_1.txt"), "x");
    ExtendedSearchOptions options;
    options.useRegex = true;
    // The character class takes the first odd byte and U+FFFD the second, so the pattern fits only
    // if each byte counts as one character. The class also keeps needle_1.txt out.
    const std::vector<Hit> hits = run(QStringLiteral("needle[^0-9_]\uFFFDbad"), options);
    ASSERT_EQ(names(hits), QStringList{undecodable});
    // The hit names the file by its exact bytes.
    EXPECT_EQ(PathCodec::encode(hits[0].name),
              QByteArray("needle\xff\xfe"
                         "bad.txt"));
}

}  // namespace
