/*
 * Runs the search provider against shell scripts put in place of fd and rg, then against the real
 * tools where they are installed. The first fixture points the provider at two temporary folders;
 * a test writes a script there, lets it print prepared output, drains the stream and checks the
 * results. The scripts report back through files beside them, so a search is drained before its
 * recorded arguments are read. The second fixture searches a small tree whose file names are
 * awkward to pass on or to parse.
 */
#include "Quillmast/model/search/FastSearchProvider.h"

#include "Quillmast/model/search/RipgrepHit.h"
#include "Quillmast/model/search/SearchToolError.h"
#include "TessalCore/core/PathCodec.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

namespace {

// A stand-in for fd or rg that records its process id ("<tool>.pid") and
// arguments (NUL-separated, "<tool>.args"), prints "<tool>.out" as it
// stands and, while "<tool>.hang" exists, then waits for ever.
const QByteArray kRecordingTool = "#!/bin/sh\n"
                                  "echo $$ > \"$0.pid\"\n"
                                  "printf '%s\\0' \"$@\" > \"$0.args\"\n"
                                  "[ -f \"$0.out\" ] && cat \"$0.out\"\n"
                                  "[ -f \"$0.hang\" ] && exec sleep 600\n"
                                  "exit 0\n";

// Sorted, so a test does not depend on the order in which the tool reports. Each path must lie
// below root, and root must have no trailing slash: the extra 1 skips the separator, so "/t/dir"
// under "/t" gives "dir".
QStringList names(const std::vector<SearchResult>& results, const QString& root)
{
    QStringList names;
    for (const SearchResult& result : results)
        names.append(result.item().path().mid(root.size() + 1));
    names.sort();
    return names;
}

class FastSearchProviderTest : public ::testing::Test
{
protected:
    FastSearchProviderTest()
    {
        // Neither place holds a tool yet; each test decides what appears in them.
        m_tools.searchFolders = {m_bin(QStringLiteral("local")), m_bin(QStringLiteral("usr"))};
    }

    // Returns the path of the script, which is also the stem of its side files: a test adds
    // ".hang" or ".pid" to it. Without output no .out file is written, and the script prints
    // nothing.
    QString standIn(const QString& place, const QString& name, const QByteArray& output = {})
    {
        // A file written by this helper does not become executable by itself, which is why the
        // mode is set before the script can serve as a tool.
        const QString path = m_bin.file(place + QLatin1Char('/') + name, kRecordingTool);
        ::chmod(PathCodec::encode(path).constData(), 0755);
        // Tests for null, not for empty: the default argument is null, while an explicit empty
        // output would still write the file.
        if (!output.isNull())
            m_bin.file(place + QLatin1Char('/') + name + QStringLiteral(".out"), output);
        return path;
    }

    // Shows the latest run only, since the script overwrites the file each time. A tool that never
    // ran gives a marker instead of an empty list, so a failed comparison says what happened.
    static QStringList recorded(const QString& tool)
    {
        QFile file(tool + QStringLiteral(".args"));
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("<not run>")};
        QStringList arguments;
        for (const QByteArray& argument : file.readAll().split('\0'))
            arguments.append(PathCodec::decode(argument));
        // Every argument ends in NUL, so splitting leaves one empty piece too many: "a\0b\0" gives
        // "a", "b" and "".
        arguments.removeLast();
        return arguments;
    }

    QByteArray root() const { return PathCodec::encode(m_tree.path()); }

    test::TempDir m_bin;
    test::TempDir m_tree;
    SearchTools m_tools;
};

// One provider is kept while tools are added around it. It has to look for them again at later
// calls; a lookup made once at construction would fail the checks below.
TEST_F(FastSearchProviderTest, ToolsAreFoundAtTheirPlacesOnly)
{
    FastSearchProvider provider(m_tools);
    EXPECT_FALSE(provider.isFdAvailable());
    EXPECT_FALSE(provider.isRipgrepAvailable());
    // A missing tool gives a stream that ends at once with no result, not an error.
    EXPECT_TRUE(provider.searchFileNames(QStringLiteral("x"), m_tree.path(), {}).drain().empty());
    EXPECT_TRUE(provider.searchContent(QStringLiteral("x"), m_tree.path(), {}).drain().empty());

    // Not executable: passed over.
    m_bin.file(QStringLiteral("local/rg"), "#!/bin/sh\n");
    // On Debian the fd program is installed as fdfind, so that name has to be accepted as well.
    const QString debianFd = standIn(QStringLiteral("usr"), QStringLiteral("fdfind"));
    EXPECT_TRUE(provider.isFdAvailable());
    EXPECT_FALSE(provider.isRipgrepAvailable());
    provider.searchFileNames(QStringLiteral("x"), m_tree.path(), {}).drain();
    EXPECT_NE(recorded(debianFd).value(0), QStringLiteral("<not run>"));

    // With both present, the one in the first folder must run. The query changes from "x" to "y"
    // so that the older record of the fdfind script can be told from a new run.
    const QString localFd = standIn(QStringLiteral("local"), QStringLiteral("fd"));
    provider.searchFileNames(QStringLiteral("y"), m_tree.path(), {}).drain();
    EXPECT_TRUE(recorded(localFd).contains(QStringLiteral("y")));
    EXPECT_FALSE(recorded(debianFd).contains(QStringLiteral("y")));
}

// One set of options with the complete argument list expected from each tool. The function changes
// a default-constructed options object, so a case names only what differs from the defaults.
struct ArgumentCase
{
    const char* name;
    std::function<void(ExtendedSearchOptions&)> setUp;
    QString query;
    QStringList fd;
    QStringList rg;
};

TEST_F(FastSearchProviderTest, ArgumentListsFollowTheOptions)
{
    const QString fd = standIn(QStringLiteral("usr"), QStringLiteral("fd"));
    const QString rg = standIn(QStringLiteral("usr"), QStringLiteral("rg"));
    const QString folder = m_tree.path();
    // This ignore file sits below the searched folder, so none of the lists in the table may
    // contain "--ignore-file".
    m_tree.file(QStringLiteral("sub/.qmignore"), "x\n");
    // These arguments open every rg list in the table. "--null" puts a NUL after the path in each
    // output line, which separates it from the line number.
    const QStringList rgHead{"--line-number", "--with-filename", "--no-heading", "--null", "--no-messages"};
    // The lists are compared element by element, so order counts too. The query follows "--" for
    // fd and "--regexp" for rg; without these, "-dash" would be taken for an option.
    const std::vector<ArgumentCase> cases{
        {"defaults",
         [](ExtendedSearchOptions&) {},
         QStringLiteral("a b"),
         {"--fixed-strings", "--ignore-case", "--max-results", "10000", "--print0", "--", "a b", folder},
         rgHead
             + QStringList{"--ignore-case", "--fixed-strings", "--context", "0", "--max-count", "5",
                           "--regexp", "a b", folder}},
        {"every switch",
         [](ExtendedSearchOptions& o) {
             // Leaves out "--fixed-strings", just as the case-sensitive switch below leaves out
             // "--ignore-case"; neither adds an argument.
             o.useRegex = true;
             o.caseSensitive = true;
             o.includeHidden = true;
             o.recursive = false;
             // Reaches rg alone, as "--word-regexp"; the list for fd has no counterpart.
             o.wholeWord = true;
             // Becomes "--extension txt" for fd but the glob "*.txt" for rg.
             o.fileTypes = QSet<QString>{QStringLiteral("txt")};
             // The order given is kept. fd takes the patterns as they are, while rg needs each as
             // a glob with "!" in front.
             o.excludePatterns = {QStringLiteral("build"), QStringLiteral("*.o")};
             // Goes to fd unchanged, as does the -3 of the next case. rg gets no total at all: its
             // "--max-count 5" applies to each file and is the same in all cases.
             o.maxResults = 0;
         },
         QStringLiteral("-dash"),
         {"--hidden", "--max-depth", "1", "--extension", "txt", "--exclude", "build", "--exclude", "*.o",
          "--max-results", "0", "--print0", "--", "-dash", folder},
         rgHead
             + QStringList{"--hidden", "--max-depth", "1", "--word-regexp", "--glob", "*.txt", "--glob",
                           "!build", "--glob", "!*.o", "--context", "0", "--max-count", "5", "--regexp",
                           "-dash", folder}},
        {"empty type set",
         [](ExtendedSearchOptions& o) {
             // A set that is present but empty must act like no set: no extension argument and no
             // type glob, rather than a filter that lets nothing through.
             o.fileTypes = QSet<QString>{};
             o.maxResults = -3;
         },
         QStringLiteral("q"),
         {"--fixed-strings", "--ignore-case", "--max-results", "-3", "--print0", "--", "q", folder},
         rgHead
             + QStringList{"--ignore-case", "--fixed-strings", "--context", "0", "--max-count", "5",
                           "--regexp", "q", folder}},
    };
    FastSearchProvider provider(m_tools);
    for (const ArgumentCase& c : cases) {
        ExtendedSearchOptions options;
        c.setUp(options);
        // The query and options are the same for both tools, and each record is read before the
        // next case overwrites it.
        provider.searchFileNames(c.query, folder, options).drain();
        EXPECT_EQ(recorded(fd), c.fd) << c.name;
        provider.searchContent(c.query, folder, options).drain();
        EXPECT_EQ(recorded(rg), c.rg) << c.name;
    }

    // Now the searched folder itself has an ignore file, and its path must come first in both
    // lists.
    const QString ignore = m_tree.file(QStringLiteral(".qmignore"), "x\n");
    provider.searchFileNames(QStringLiteral("q"), folder, {}).drain();
    EXPECT_EQ(recorded(fd).mid(0, 2), (QStringList{"--ignore-file", ignore}));
    provider.searchContent(QStringLiteral("q"), folder, {}).drain();
    EXPECT_EQ(recorded(rg).mid(0, 2), (QStringList{"--ignore-file", ignore}));
}

TEST_F(FastSearchProviderTest, NamesAreReadWholeAndUpToTheLimit)
{
    // Only this file and the folder exist on disk; the output below names a third path that does
    // not.
    m_tree.file(QStringLiteral("a\nb.txt"));
    m_tree.mkdir(QStringLiteral("dir"));
    // Three NUL-terminated names: one with a line break inside, which must not split it, one that
    // is not on disk and is dropped, and a folder whose trailing slash is removed. The NULs are
    // added as single characters because a string literal would be cut at the first one.
    standIn(QStringLiteral("usr"), QStringLiteral("fd"),
            root() + "/a\nb.txt" + '\0' + root() + "/gone" + '\0' + root() + "/dir/" + '\0');
    FastSearchProvider provider(m_tools);
    const std::vector<SearchResult> hits
        = provider.searchFileNames(QStringLiteral("x"), m_tree.path(), {}).drain();
    EXPECT_EQ(names(hits, m_tree.path()), (QStringList{"a\nb.txt", "dir"}));
    for (const SearchResult& hit : hits) {
        EXPECT_EQ(hit.relevanceScore(), 1.0);
        EXPECT_EQ(hit.source(), SearchResult::SearchSource::deep);
        // All three are optionals, so this checks that none of them holds a value: a hit on a name
        // has no place in a text.
        EXPECT_FALSE(hit.matchContext() || hit.matchLine() || hit.matchColumn());
    }
    ExtendedSearchOptions one;
    one.maxResults = 1;
    EXPECT_EQ(provider.searchFileNames(QStringLiteral("x"), m_tree.path(), one).drain().size(), 1u);
    // Zero means no results here, although two of the printed names would qualify.
    one.maxResults = 0;
    EXPECT_TRUE(provider.searchFileNames(QStringLiteral("x"), m_tree.path(), one).drain().empty());
}

TEST_F(FastSearchProviderTest, ContentHitsAreTheFirstLineOfEachFile)
{
    m_tree.file(QStringLiteral("four.txt"));
    m_tree.file(QStringLiteral("wide.txt"));
    const QByteArray four = root() + "/four.txt";
    standIn(QStringLiteral("usr"), QStringLiteral("rg"),
            four + '\0' + "3:  a:b  \n" + four + '\0' + "4:x\n" + four + '\0' + "9:y\n" + root() + "/gone"
                + '\0' + "1:z\n" + root() + "/wide.txt" + '\0' + "x:" + QByteArray(200, 'w'));
    FastSearchProvider provider(m_tools);
    std::vector<SearchResult> hits = provider.searchContent(QStringLiteral("x"), m_tree.path(), {}).drain();
    ASSERT_EQ(hits.size(), 2u);
    // Sorted by path so that the fixed indexes hold whatever order the results come in: four.txt
    // first, wide.txt second.
    std::sort(hits.begin(), hits.end(),
              [](const auto& a, const auto& b) { return a.item().path() < b.item().path(); });
    EXPECT_EQ(hits[0].matchLine(), 3);
    // The blanks around the text are trimmed, and the colon inside it stays.
    EXPECT_EQ(hits[0].matchContext(), QStringLiteral("a:b"));
    EXPECT_EQ(hits[0].relevanceScore(), 1.5);
    // rg is not asked for columns, so there is none to report.
    EXPECT_EQ(hits[0].matchColumn(), std::nullopt);
    // The last line has no line break; its line-number field is no number.
    EXPECT_EQ(hits[1].matchLine(), std::nullopt);
    // The text has 200 letters and is cut to 80; the missing line number does not cost the file
    // its hit.
    EXPECT_EQ(hits[1].matchContext(), QString(80, QLatin1Char('w')));
}

// The two inputs are the parts of an output line before and after the NUL. No expected path means
// that the line must give no hit at all.
struct LineCase
{
    const char* path;
    const char* rest;
    std::optional<QString> expectedPath;
    std::optional<qint64> line;
    std::optional<QString> context;
};

// The path also ends at its first colon: "/t/c:olon/b.txt" with "1:needle" gives "/t/c", then
// "olon/b.txt", which is no number, then the text "1:needle". A rest without a colon gives no hit.
// Text stops at a carriage return or line break, and blank text counts as none. A byte E9 that is
// not valid UTF-8 is read as é in the text.
TEST(RipgrepHitTest, LinesSplitAsPathNumberAndText)
{
    const std::vector<LineCase> cases{
        {"/t/a.txt", "12:  a:b  ", "/t/a.txt", 12, "a:b"},
        {"/t/a.txt", "7:   ", "/t/a.txt", 7, std::nullopt},
        {"/t/a.txt", "seven:x", "/t/a.txt", std::nullopt, "x"},
        {"/t/a.txt", "12", std::nullopt, std::nullopt, std::nullopt},
        {"/t/c:olon/b.txt", "1:needle", "/t/c", std::nullopt, "1:needle"},
        {"/t/new\nline.txt", "2:text\r", "/t/new\nline.txt", 2, "text"},
        {"/t/a:1:x \r\n/t/b", "2:y", "/t/a", 1, "x"},
        {"/t/cr.txt", "2:one\rtwo", "/t/cr.txt", 2, "one"},
        {"/t/caf\xe9.txt", "1:caf\xe9", PathCodec::decode("/t/caf\xe9.txt"), 1, QStringLiteral("caf\u00e9")},
    };
    for (const LineCase& c : cases) {
        const std::optional<RipgrepHit> hit
            = RipgrepHit::parse(QByteArrayView(c.path), QByteArrayView(c.rest));
        // Stops the test before the expected path of a case that has none could be dereferenced.
        ASSERT_EQ(hit.has_value(), c.expectedPath.has_value()) << c.path << " " << c.rest;
        if (!hit)
            continue;
        EXPECT_EQ(hit->path, *c.expectedPath);
        EXPECT_EQ(hit->line, c.line) << c.rest;
        EXPECT_EQ(hit->context, c.context) << c.rest;
    }
    // The limit counts characters, not bytes: 100 times é is 200 bytes of UTF-8, and 80
    // characters, or 160 bytes, remain.
    const std::optional<RipgrepHit> wide
        = RipgrepHit::parse("/t/a", QByteArray("1:") + QString(100, QChar(0x00e9)).toUtf8());
    EXPECT_EQ(wide->context, QString(80, QChar(0x00e9)));
}

TEST_F(FastSearchProviderTest, StoppedReadingEndsTheToolAndCancelReachesEverySearch)
{
    m_tree.file(QStringLiteral("a"));
    const QString fd = standIn(QStringLiteral("usr"), QStringLiteral("fd"), root() + "/a" + '\0');
    // While this file exists the script prints its one name and then sleeps, so a stream can end
    // early only if the provider stops the tool.
    m_bin.file(QStringLiteral("usr/fd.hang"));
    FastSearchProvider provider(m_tools);
    ExtendedSearchOptions one;
    one.maxResults = 1;
    // The tool would print for ever: the limit ends it.
    EXPECT_EQ(provider.searchFileNames(QStringLiteral("a"), m_tree.path(), one).drain().size(), 1u);

    AsyncStream<SearchResult> older = provider.searchFileNames(QStringLiteral("a"), m_tree.path(), {});
    AsyncStream<SearchResult> newer = provider.searchFileNames(QStringLiteral("a"), m_tree.path(), {});
    // Waiting for a result from each stream makes sure that both tools are running when the cancel
    // comes.
    ASSERT_TRUE(older.next());
    ASSERT_TRUE(newer.next());
    // Has to end the older search as well as the latest one. Both streams then finish without
    // another result and without throwing.
    provider.cancel();
    EXPECT_FALSE(older.next());
    EXPECT_FALSE(newer.next());

    // A consumer that drops its stream ends the tool too.
    AsyncStream<SearchResult> dropped = provider.searchFileNames(QStringLiteral("a"), m_tree.path(), {});
    // The script writes its process id before it prints, so once a result has arrived the .pid
    // file is complete and belongs to this run.
    ASSERT_TRUE(dropped.next());
    QFile pidFile(fd + QStringLiteral(".pid"));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    // The script changes into sleep with exec, which keeps the process id, so this is the id of
    // the process that hangs.
    const pid_t pid = pid_t(pidFile.readAll().trimmed().toInt());
    dropped.cancel();
    // Well below the 600 seconds the tool sleeps, so the process cannot pass the check by ending
    // on its own.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Signal 0 sends nothing and only asks whether the process exists. A process that has ended
    // but was not yet waited for still counts, so the loop also waits until the provider has
    // collected it.
    while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    EXPECT_NE(::kill(pid, 0), 0);

    // The tool now ends by itself; the same provider must still work after a cancel.
    QFile::remove(fd + QStringLiteral(".hang"));
    EXPECT_EQ(provider.searchFileNames(QStringLiteral("a"), m_tree.path(), {}).drain().size(), 1u);
}

TEST_F(FastSearchProviderTest, AToolThatCannotStartEndsTheStreamWithItsError)
{
    // The execute permission set here has to outlast the rewrite below. Otherwise the provider
    // would pass the file over and the stream would end empty instead of failing.
    const QString fd = standIn(QStringLiteral("usr"), QStringLiteral("fd"));
    // Executable, but no program the kernel can start.
    m_bin.file(QStringLiteral("usr/fd"), "#!/nonexistent/interpreter\n");
    FastSearchProvider provider(m_tools);
    AsyncStream<SearchResult> stream = provider.searchFileNames(QStringLiteral("a"), m_tree.path(), {});
    // The failure surfaces while the stream is read, not from the call that starts the search. Its
    // type is left open here.
    EXPECT_ANY_THROW(stream.drain());
}

struct ExitCase
{
    const char* name;
    QByteArray script;
    // The tool's reason as the error gives it; empty when the stream ends normally.
    QString reason;
};

// An error needs both a failing exit code and a message on the error output. Exit 1 is how rg says
// that nothing matched, and a warning along with exit 0 is no failure. In the first case the
// message is joined into one line with single blanks, and what follows the empty line, "Note:
// hint", is left out.
TEST_F(FastSearchProviderTest, AToolThatRefusesTheSearchEndsTheStreamWithItsReason)
{
    const std::vector<ExitCase> cases{
        {"refused pattern",
         "printf 'regex parse error:\n    (\n    ^\nerror: unclosed group\n\nNote: hint\n' >&2; exit 2",
         QStringLiteral("regex parse error: ( ^ error: unclosed group")},
        {"no match", "exit 1", {}},
        {"failure without a word", "exit 2", {}},
        {"a word on success", "echo warning >&2; exit 0", {}},
    };
    // Only the path is needed; the loop writes the script for each case.
    const QString rg = m_bin.file(QStringLiteral("usr/rg"));
    for (const ExitCase& c : cases) {
        m_bin.file(QStringLiteral("usr/rg"), "#!/bin/sh\n" + c.script + "\n");
        ::chmod(PathCodec::encode(rg).constData(), 0755);
        FastSearchProvider provider(m_tools);
        AsyncStream<SearchResult> stream = provider.searchContent(QStringLiteral("("), m_tree.path(), {});
        if (c.reason.isEmpty()) {
            EXPECT_NO_THROW(stream.drain()) << c.name;
            continue;
        }
        try {
            // Must throw. The failure is added by hand so that the remaining cases still run.
            stream.drain();
            ADD_FAILURE() << c.name << ": the stream ended normally";
        } catch (const SearchToolError& error) {
            EXPECT_EQ(error.reason(), c.reason) << c.name;
            // The subject is the searched folder, not the refused pattern.
            EXPECT_EQ(error.subject(), m_tree.path());
            EXPECT_EQ(error.errorDescription(),
                      QStringLiteral("rg could not search \u201c") + m_tree.path()
                          + QStringLiteral("\u201d: ") + c.reason);
        }
    }
}

// Uses the provider with its default tool places. A failure or a skip in SetUp keeps the test body
// from running, so the tests may rely on both tools being there.
class FastSearchRealToolsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_provider.isFdAvailable() || !m_provider.isRipgrepAvailable()) {
            // On a CI machine missing tools are a failure, as a skip could go unnoticed there.
            if (qEnvironmentVariableIsSet("CI"))
                FAIL() << "fd and rg are missing: scripts/install-deps.sh installs them";
            GTEST_SKIP() << "fd or rg is not installed";
        }
        // The names hold a colon, a line break and a leading dash; the last file has no match for
        // "needle" and serves as a counterexample.
        m_tree.file(QStringLiteral("c:olon/b.txt"), "a needle\n");
        m_tree.file(QStringLiteral("new\nline.txt"), "one\ntwo needle\n");
        m_tree.file(QStringLiteral("-dash.txt"), "x -needle y\n");
        m_tree.file(QStringLiteral("sub/plain.txt"), "nothing\n");
    }

    test::TempDir m_tree;
    FastSearchProvider m_provider;
};

TEST_F(FastSearchRealToolsTest, NamesWithLineBreaksAndQueriesWithADash)
{
    EXPECT_EQ(
        names(m_provider.searchFileNames(QStringLiteral("line"), m_tree.path(), {}).drain(), m_tree.path()),
        QStringList{"new\nline.txt"});
    EXPECT_EQ(
        names(m_provider.searchFileNames(QStringLiteral("-dash"), m_tree.path(), {}).drain(), m_tree.path()),
        QStringList{"-dash.txt"});
    EXPECT_EQ(
        names(m_provider.searchFileNames(QStringLiteral("SUB"), m_tree.path(), {}).drain(), m_tree.path()),
        QStringList{"sub"});
}

// The regex switch is needed: as a fixed string "(" would be an ordinary query.
TEST_F(FastSearchRealToolsTest, APatternTheToolsCannotCompileFailsTheSearch)
{
    ExtendedSearchOptions options;
    options.useRegex = true;
    EXPECT_THROW(m_provider.searchFileNames(QStringLiteral("("), m_tree.path(), options).drain(),
                 SearchToolError);
    EXPECT_THROW(m_provider.searchContent(QStringLiteral("("), m_tree.path(), options).drain(),
                 SearchToolError);
}

TEST_F(FastSearchRealToolsTest, APatternReadsEachByteOfANameThatIsNoUtf8AsAReplacementCharacter)
{
    // The literal is split because a hex escape takes in all hex digits that follow; "\xfebad"
    // would be read as one number.
    const QString undecodable = PathCodec::decode("needle\xff\xfe"
                                                  "bad.txt");
    m_tree.file(undecodable, "x");
    m_tree.file(QStringLiteral("needle_1.txt"), "x");
    m_tree.file(QStringLiteral("needle\u00e9.txt"), "x");
    ExtendedSearchOptions options;
    options.useRegex = true;
    // The file needle_1.txt is kept out by the underscore. In the undecodable name the byte FF
    // counts as one character, which is neither a digit nor an underscore.
    EXPECT_EQ(
        names(m_provider.searchFileNames(QStringLiteral("needle[^0-9_]"), m_tree.path(), options).drain(),
              m_tree.path()),
        (QStringList{QStringLiteral("needle\u00e9.txt"), undecodable}));
    // Two dots match exactly two characters, so FF and FE must count as one each.
    EXPECT_EQ(names(m_provider.searchFileNames(QStringLiteral("needle..bad"), m_tree.path(), options).drain(),
                    m_tree.path()),
              QStringList{undecodable});
    // A name the tool matches itself comes once.
    EXPECT_EQ(names(m_provider.searchFileNames(QStringLiteral("bad"), m_tree.path(), options).drain(),
                    m_tree.path()),
              QStringList{undecodable});
}

TEST_F(FastSearchRealToolsTest, ContentHitsReadPathsAsTheLineGivesThem)
{
    std::vector<SearchResult> hits
        = m_provider.searchContent(QStringLiteral("NEEDLE"), m_tree.path(), {}).drain();
    // The hit in c:olon/b.txt reads as the path ".../c", which is not there.
    EXPECT_EQ(names(hits, m_tree.path()), (QStringList{"-dash.txt", "new\nline.txt"}));
    // The order of the hits is not fixed, so the file is looked up by name.
    for (const SearchResult& hit : hits) {
        if (hit.item().name() == QLatin1String("new\nline.txt")) {
            EXPECT_EQ(hit.matchLine(), 2);
            EXPECT_EQ(hit.matchContext(), QStringLiteral("two needle"));
        }
    }
    // In content too a query with a leading dash must be read as a pattern; only one file has the
    // dash right before the word.
    EXPECT_EQ(
        names(m_provider.searchContent(QStringLiteral("-needle"), m_tree.path(), {}).drain(), m_tree.path()),
        QStringList{"-dash.txt"});
}

}  // namespace
