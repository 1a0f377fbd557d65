/*
 * Checks unpacking archive files into the pane's own folder, local or on a server, and copying
 * marked entries from a browsed zip to the other pane. The tests build real archives, run the
 * extraction directly or through the command registry, and compare the resulting files, the
 * questions asked and the activity's status. Answers are queued on the prompter before the
 * extraction starts, because they are used up while it runs. The derived fixtures share the
 * helpers for home and add encrypted archives, name conflicts, an in-memory server or a second
 * pane.
 */
#include "Quillmast/model/items/ArchiveExtraction.h"

#include "tests/Quillmast/commands/BatchToolsFixture.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/TessalCore/archive/ArchiveTestTools.h"

#include "TessalCore/archive/ZIPProvider.h"
#include "TessalCore/platform/AppPaths.h"
#include "tests/support/FaultyMemoryProvider.h"

#include "tests/support/ProcessEnd.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

struct ExtractableCase
{
    const char* name;
    bool folder;
    bool extractable;
};

class ExtractableArchiveTest : public ::testing::TestWithParam<ExtractableCase>
{
};

TEST_P(ExtractableArchiveTest, TheTwelveExtensionsAndTarsOfAnyCompressionCountFoldersNever)
{
    const QString name = QString::fromUtf8(GetParam().name);
    const FileItem item = test::fileItem(name, 10, GetParam().folder, "/home/u");
    EXPECT_EQ(ArchiveExtraction::isExtractableArchiveItem(item), GetParam().extractable);
}

// "lib.JAR" shows that case is ignored. "notes.tar.xz" counts while "notes.xz" does not, so xz
// needs the tar before it, whereas "report.gz" counts alone. "data.zip" is refused because it is a
// folder.
INSTANTIATE_TEST_SUITE_P(
    Names, ExtractableArchiveTest,
    ::testing::Values(ExtractableCase{"a.zip", false, true}, ExtractableCase{"lib.JAR", false, true},
                      ExtractableCase{"app.apk", false, true}, ExtractableCase{"set.rar", false, true},
                      ExtractableCase{"x.7z", false, true}, ExtractableCase{"report.gz", false, true},
                      ExtractableCase{"notes.tar.xz", false, true}, ExtractableCase{"notes.xz", false, false},
                      ExtractableCase{"data.zip", true, false}));

// Returns a marker for a file that can't be opened, so a comparison can tell a missing file from
// an empty one.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class ArchiveExtractionTest : public test::BatchToolsFixture
{
protected:
    ArchiveExtractionTest() { m_extraction.registerOn(m_registry); }

    // A zip at home holding "inner.txt" ("inner") and "docs/a.txt".
    void packZip(const QString& name)
    {
        test::TempDir source;
        source.file("inner.txt", "inner");
        source.file("docs/a.txt", "a");
        // The members are named relative to the source folder, so the zip holds "docs/a.txt" and
        // no path of the temporary folder.
        ASSERT_EQ(test::runTool("/usr/bin/zip", {"-q", "-r", home(name), "inner.txt", "docs"}, source.path()),
                  0);
    }
    void writeHome(const QString& name, const QByteArray& content)
    {
        QFile file(home(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    void relist() { QCoro::waitFor(pane().refresh()); }
    // Relists first so that archives just written have rows. Each name must be in the listing,
    // since the row goes straight to at(), which takes no negative index. Items that are not
    // archives may be passed too.
    void extractHere(const QStringList& names)
    {
        relist();
        QList<FileItem> items;
        for (const QString& name : names)
            items.append(pane().filteredItems().at(rowOf(pane(), name)));
        QCoro::waitFor(m_extraction.extractArchives(items, pane()));
    }
    // What home holds but the log the batches write there.
    QStringList homeNames() const
    {
        // Hidden entries are included so that a staging folder left behind would show up in a
        // comparison.
        QStringList names
            = QDir(m_home.path())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        // The diagnostic log writes below the test's home, in .local/state.
        names.removeAll("diagnostic.log");
        // Dropped because the log can appear between two snapshots and would look like an
        // extracted item.
        names.removeAll(".local");
        return names;
    }

    // Counts the calls of the callback given to m_extraction. In the tests that extract to the
    // other pane it is 1 after a full success and 0 when an entry failed or nothing was done.
    int m_beeps = 0;
    ArchiveExtraction m_extraction{
        *m_window, {&m_context, &m_batches, nullptr, nullptr, [this] { ++m_beeps; }, nullptr, &m_activities}};
};

TEST_F(ArchiveExtractionTest, ExtractHereUnpacksEachToolsArchivesIntoThePanesFolder)
{
    packZip("pack.zip");
    test::writeArchive(home("lib.jar"), "zip", {{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n"}});
    test::writeArchive(home("src.tar.gz"), "w:gz", {{"src/main.c", "int main;"}});
    // gzip replaces "report" with "report.gz" in a folder of its own, so home has no "report"
    // until the extraction makes one.
    test::TempDir single;
    single.file("report", "numbers");
    ASSERT_EQ(test::runTool("/usr/bin/gzip", {single("report")}), 0);
    ASSERT_TRUE(QFile::rename(single("report.gz"), home("report.gz")));

    // Taken after the archives are in place, so they belong to the names expected afterwards.
    const QStringList before = homeNames();

    // "a.txt" is no archive; passing it along must neither raise a question nor stop the others.
    extractHere({"pack.zip", "lib.jar", "src.tar.gz", "report.gz", "a.txt"});

    EXPECT_EQ(contentOf(home("inner.txt")), "inner");
    EXPECT_EQ(contentOf(home("docs/a.txt")), "a");
    EXPECT_EQ(contentOf(home("META-INF/MANIFEST.MF")), "Manifest-Version: 1.0\n");
    EXPECT_EQ(contentOf(home("src/main.c")), "int main;");
    EXPECT_EQ(contentOf(home("report")), "numbers");
    EXPECT_TRUE(m_prompter.asked().isEmpty());
    // No staging folder is left, and the pane lists what arrived.
    QStringList expected = before + QStringList{"META-INF", "docs", "inner.txt", "report", "src"};
    // homeNames() lists by name, so the joined list has to be sorted before the two can be equal.
    expected.sort();
    EXPECT_EQ(homeNames(), expected);
    EXPECT_GE(rowOf(pane(), "inner.txt"), 0);
    EXPECT_FALSE(m_undo.canUndo());
}

// One way of making an encrypted archive: a tool and its arguments, in which the word "ARCHIVE"
// stands where the target path goes.
struct EncryptedCase
{
    const char* name;
    const char* archive;
    QString program;
    QStringList arguments;
};

// Each kind holds secret.txt, made with the password "PW".
class EncryptedExtractionTest : public ArchiveExtractionTest,
                                public ::testing::WithParamInterface<EncryptedCase>
{
protected:
    void SetUp() override
    {
        test::TempDir source;
        source.file("secret.txt", "the secret");
        QStringList arguments = GetParam().arguments;
        // Puts the real path in place of the "ARCHIVE" argument. Each case must contain that exact
        // word, since indexOf gives -1 otherwise and replace needs a valid index.
        arguments.replace(arguments.indexOf("ARCHIVE"), home(GetParam().archive));
        ASSERT_EQ(test::runTool(GetParam().program, arguments, source.path()), 0);
        // The archive already exists here, so what differs later comes from the extraction.
        m_before = homeNames();
    }
    QStringList m_before;
};

TEST_P(EncryptedExtractionTest, AsksForThePasswordAndAgainAfterAWrongOne)
{
    // Three questions in order: a wrong password, the notice about it, then the prompt again with
    // the right one.
    m_prompter.expect("Password Required", AlertAnswer::button(0, false, "wrong"))
        .expect("Incorrect Password", AlertAnswer::button(0))
        .expect("Password Required", AlertAnswer::button(0, false, "PW"));

    extractHere({GetParam().archive});

    EXPECT_TRUE(m_prompter.isDone());
    EXPECT_EQ(contentOf(home("secret.txt")), "the secret");
    QStringList expected = m_before + QStringList{"secret.txt"};
    expected.sort();
    EXPECT_EQ(homeNames(), expected);
    ASSERT_FALSE(m_prompter.asked().isEmpty());
    // The field of the password prompt must hide what is typed.
    EXPECT_TRUE(m_prompter.asked().first().textField->secret);
    EXPECT_EQ(lastActivity().status, ActivityStatus::completed);
}

TEST_P(EncryptedExtractionTest, ACancelledPromptWritesNothing)
{
    // Button 1 declines the prompt. The activity must then end as cancelled, with no second
    // question and no new name in home.
    m_prompter.expect("Password Required", AlertAnswer::button(1));

    extractHere({GetParam().archive});

    EXPECT_EQ(m_prompter.asked().size(), 1);
    EXPECT_EQ(homeNames(), m_before);
    EXPECT_EQ(lastActivity().status, ActivityStatus::cancelled);
}

// The two zip kinds encrypt the content but leave the names readable. With -mhe=on the 7z file
// hides its list as well, so even listing it needs the password. The case name becomes the test's
// suffix, so it has to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EncryptedExtractionTest,
    ::testing::Values(
        EncryptedCase{"zipCrypto", "z.zip", "zip", {"-q", "-P", "PW", "ARCHIVE", "secret.txt"}},
        EncryptedCase{
            "zipAes", "a.zip", "7z", {"a", "-tzip", "-mem=AES256", "-pPW", "ARCHIVE", "secret.txt"}},
        EncryptedCase{
            "sevenZipWithItsListEncrypted", "e.7z", "7z", {"a", "-pPW", "-mhe=on", "ARCHIVE", "secret.txt"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The activity's Cancel, once the tool has unpacked part of 1 GiB.
TEST_F(ArchiveExtractionTest, CancellingTheActivityEndsTheToolAndChangesNothing)
{
    test::writeZipOfZeros(home("zeros.zip"));
    // A file of the user's own that must still hold "mine" after the cancelled run.
    writeHome("zeros.bin", "mine");
    relist();
    const QStringList before = homeNames();
    // Processes of earlier tests or of the pane (such as its version
    // control look) are not the tool.
    const QList<int> earlier = test::childProcesses();
    // The task is kept rather than awaited, so the test can watch and cancel it while the event
    // loop runs in qWaitFor.
    auto extracting
        = m_extraction.extractArchives({pane().filteredItems().at(rowOf(pane(), "zeros.zip"))}, pane());
    // Processed bytes above zero show that the tool is at work, so the cancel below hits a running
    // process and not one about to start.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return !m_activities.activities().isEmpty() && lastActivity().processedBytes > 0; }, 60000));
    const ActivityItem running = lastActivity();
    EXPECT_EQ(running.operation, "Extracting zeros.zip");
    // 1 shifted left by 30 is 1073741824 bytes, the unpacked size and not that of the zip file.
    EXPECT_EQ(running.totalBytes, qint64(1) << 30);
    QList<int> tools = test::childProcesses();
    // What remains are the child processes started since the snapshot. The list must not be empty,
    // or the loop below would check nothing.
    tools.removeIf([&](int pid) { return earlier.contains(pid); });
    ASSERT_FALSE(tools.isEmpty());

    m_activities.cancelActivity(running.id);
    // Waits for the task to finish after the cancel; the folder is compared only once its cleanup
    // is done.
    QCoro::waitFor(std::move(extracting));

    EXPECT_EQ(lastActivity().status, ActivityStatus::cancelled);
    for (const int pid : tools) {
        EXPECT_TRUE(test::endsWithinPatience(pid)) << pid;
        // An ended child stays listed until the event loop has reaped it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !test::childProcesses().contains(pid); }, 60000)) << pid;
    }
    EXPECT_EQ(homeNames(), before);
    EXPECT_EQ(contentOf(home("zeros.bin")), "mine");
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

// The button that answers the conflict, what "inner.txt" must hold afterwards, and whether a
// second file must stand beside it.
struct ConflictCase
{
    const char* name;
    int button;
    QByteArray kept;
    bool besideToo;
};

class ExtractionConflictTest : public ArchiveExtractionTest,
                               public ::testing::WithParamInterface<ConflictCase>
{
};

TEST_P(ExtractionConflictTest, ANameTakenIsReplacedSkippedOrKeptBesideOnlyAsAnswered)
{
    packZip("pack.zip");
    writeHome("inner.txt", "mine");
    // One answer is queued, for "inner.txt"; "docs/a.txt" has no conflict and must arrive
    // whichever button is pressed.
    m_prompter.expect("File Already Exists", AlertAnswer::button(GetParam().button));

    extractHere({"pack.zip"});

    EXPECT_EQ(contentOf(home("inner.txt")), GetParam().kept);
    EXPECT_EQ(contentOf(home("docs/a.txt")), "a");
    // The filter matches any name containing "inner", so a renamed copy is counted without fixing
    // its exact name: Rename gives 2, Overwrite and Skip give 1.
    const QStringList inners = homeNames().filter("inner");
    EXPECT_EQ(inners.size(), GetParam().besideToo ? 2 : 1) << inners.join(',').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Answers, ExtractionConflictTest,
                         ::testing::Values(ConflictCase{"Overwrite", 0, "inner", false},
                                           ConflictCase{"Skip", 1, "mine", false},
                                           ConflictCase{"Rename", 2, "mine", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArchiveExtractionTest, AFailedArchiveLeavesTheFolderAsItWasAndTheOthersStillUnpack)
{
    packZip("first.zip");
    // Starts with a zip entry's signature but has nothing valid after it. The space also ends the
    // \x04 escape, which would otherwise take in the hex digits "da".
    writeHome("bad.zip", "PK\x03\x04 damaged");
    test::writeArchive(home("third.tar"), "w", {{"third.txt", "3"}});
    const QStringList before = homeNames();
    m_prompter.expect("Extraction Failed", AlertAnswer::button(0));

    // The damaged archive stands in the middle, so the test covers both what was unpacked before
    // it and what still has to follow.
    extractHere({"first.zip", "bad.zip", "third.tar"});

    EXPECT_EQ(contentOf(home("inner.txt")), "inner");
    EXPECT_EQ(contentOf(home("third.txt")), "3");
    const QString text = m_prompter.asked().first().informativeText;
    EXPECT_TRUE(text.startsWith("bad.zip: ")) << text.toStdString();
    // A single failure makes a single line, with the archive's name in front of the reason.
    EXPECT_FALSE(text.contains('\n'));
    // The three new names are "inner.txt" and "docs" from the first archive and "third.txt" from
    // the third; the damaged one adds none.
    EXPECT_EQ(homeNames().size(), before.size() + 3);
}

TEST_F(ArchiveExtractionTest, TwoFailuresAreCountedInTheTitle)
{
    writeHome("bad.zip", "PK\x03\x04 damaged");
    writeHome("worse.tar.gz", "not gzip");
    m_prompter.expect("2 Extractions Failed", AlertAnswer::button(0));

    extractHere({"bad.zip", "worse.tar.gz"});

    // One line break means two lines, one for each failed archive.
    EXPECT_EQ(m_prompter.asked().first().informativeText.count('\n'), 1);
}

TEST_F(ArchiveExtractionTest, ExtractTakesOnlyTheCursorItem)
{
    packZip("pack.zip");
    test::writeArchive(home("other.tar"), "w", {{"other.txt", "o"}});
    relist();
    // Both archives are marked, yet the command must go by the cursor, which is on "other.tar".
    select(pane(), {"pack.zip", "other.tar"});
    cursorOn(pane(), "other.tar");

    ASSERT_TRUE(m_registry.run(CommandId::extractArchive));
    // Running through the registry gives no task to await, so the arrival of the row in the pane
    // is the sign that the work is done.
    ASSERT_TRUE(QTest::qWaitFor([this] { return rowOf(pane(), "other.txt") >= 0; }));

    EXPECT_FALSE(QFile::exists(home("inner.txt")));
}

TEST_F(ArchiveExtractionTest, ExtractOnAFolderNamedLikeAnArchiveSaysItIsNone)
{
    QDir(m_home.path()).mkdir("data.zip");
    relist();
    cursorOn(pane(), "data.zip");
    m_prompter.expect("Not an Archive", AlertAnswer::button(0));

    // A failed ASSERT inside run() would return only from that helper. The wrapper ends the test
    // too, before first() below is called on a list that may be empty.
    ASSERT_NO_FATAL_FAILURE(run(CommandId::extractArchive, [] { return true; }));

    EXPECT_EQ(m_prompter.asked().first().informativeText,
              "Select an archive file (ZIP, TAR, GZ, 7z, RAR) to extract.");
}

// The active pane shows "/srv" of a provider that is neither the local disk
// nor SFTP; the archives lie there.
class ServerPaneExtractionTest : public ArchiveExtractionTest
{
protected:
    // "mine.txt" is there from the start, to be listed as a non-archive and to collide with an
    // archive's entry.
    ServerPaneExtractionTest()
    {
        m_server->addFolder("/srv");
        m_server->addFile("/srv/mine.txt", "mine");
    }
    // Packs the members with the local tools, then puts the archive on the server.
    void upload(const QString& name, const QString& kind, const QList<test::ArchiveMember>& members)
    {
        test::TempDir packing;
        test::writeArchive(packing(name), kind, members);
        // The archive's bytes are read back from the temporary folder and stored in the provider,
        // so nothing local is needed once this returns.
        m_server->addFile("/srv/" + name, contentOf(packing(name)));
    }
    void extractOnServer(const QStringList& names)
    {
        // Switching the provider lists "/srv", so uploads have to come before this call to get a
        // row.
        QCoro::waitFor(pane().switchProvider(m_server, "/srv", std::nullopt, false));
        QList<FileItem> items;
        for (const QString& name : names)
            items.append(pane().filteredItems().at(rowOf(pane(), name)));
        QCoro::waitFor(m_extraction.extractArchives(items, pane()));
    }
    // Lists what lies in the application's temporary folder, hidden entries included. Tests
    // compare it before and after, since other content may be there already.
    static QStringList tempLeftovers()
    {
        return QDir(AppPaths::tempRoot()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    std::shared_ptr<test::FaultyMemoryProvider> m_server = std::make_shared<test::FaultyMemoryProvider>();
};

TEST_F(ServerPaneExtractionTest, ArchivesOnTheServerUnpackThereThroughTheCopyBatch)
{
    // "-x" looks like a tool's option and "#" starts a fragment in a URL; both must arrive as
    // plain file names.
    upload("pack.zip", "zip", {{"docs/a.txt", "a"}, {"-x", "dash"}, {"a#b.txt", "hash"}});
    upload("src.tar.gz", "w:gz", {{"src/main.c", "int main;"}});
    const QStringList before = tempLeftovers();

    extractOnServer({"pack.zip", "src.tar.gz", "mine.txt"});

    EXPECT_EQ(m_server->contentOf("/srv/docs/a.txt"), "a");
    EXPECT_EQ(m_server->contentOf("/srv/-x"), "dash");
    EXPECT_EQ(m_server->contentOf("/srv/a#b.txt"), "hash");
    EXPECT_EQ(m_server->contentOf("/srv/src/main.c"), "int main;");
    EXPECT_EQ(m_server->contentOf("/srv/mine.txt"), "mine");
    EXPECT_TRUE(m_prompter.asked().isEmpty());
    // Nothing of the local copies stays, and the pane lists what arrived.
    EXPECT_EQ(tempLeftovers(), before);
    EXPECT_GE(rowOf(pane(), "docs"), 0);
    EXPECT_FALSE(m_undo.canUndo());
    // Nothing was written on the local disk under the server's paths.
    EXPECT_FALSE(QFile::exists("/srv/docs"));
}

TEST_F(ServerPaneExtractionTest, ANameTakenOnTheServerIsAskedAboutAndADamagedArchiveIsListed)
{
    upload("pack.zip", "zip", {{"mine.txt", "theirs"}, {"new.txt", "new"}});
    m_server->addFile("/srv/bad.zip", "PK\x03\x04 damaged");
    // The conflict comes up while unpacking and the failure is reported afterwards. Button 1 is
    // Skip, as in the conflict cases above, so "mine.txt" keeps its content while "new.txt" still
    // arrives.
    m_prompter.expect("File Already Exists", AlertAnswer::button(1))
        .expect("Extraction Failed", AlertAnswer::button(0));

    extractOnServer({"pack.zip", "bad.zip"});

    EXPECT_EQ(m_server->contentOf("/srv/mine.txt"), "mine");
    EXPECT_EQ(m_server->contentOf("/srv/new.txt"), "new");
    ASSERT_EQ(m_prompter.asked().size(), 2);
    EXPECT_TRUE(m_prompter.asked().last().informativeText.startsWith("bad.zip: "));
}

class ExtractToOtherPaneTest : public ArchiveExtractionTest
{
protected:
    // Browses the zip in the active pane and shows "out" in the other one.
    void browse(const QList<test::ArchiveMember>& members)
    {
        test::writeArchive(home("x.zip"), "zip", members);
        QDir(m_home.path()).mkdir("out");
        // The other pane is set first and the zip is shown last; a test that wants another target
        // switches the other pane after calling browse().
        QCoro::waitFor(other().navigate(home("out")));
        auto archive = std::make_shared<ZIPProvider>(home("x.zip"));
        archive->connect();
        QCoro::waitFor(pane().switchProvider(archive, "/", std::nullopt, true));
    }
};

TEST_F(ExtractToOtherPaneTest, MarkedEntriesArriveWithTheirStructureAndExactNames)
{
    // 040755 is octal: 040000 marks a folder and 0755 is its permissions. This entry gives "docs"
    // a record of its own, next to the file inside it. The brackets in "a[1].txt" would match
    // "a1.txt" if the name were read as a wildcard.
    browse({{"docs", "", 040755},
            {"docs/a.txt", "a"},
            {"a[1].txt", "one"},
            {"-x", "dash"},
            {"a#b.txt", "hash"}});
    select(pane(), {"docs", "a[1].txt", "-x", "a#b.txt"});
    cursorOn(pane(), "docs");

    ASSERT_TRUE(m_registry.isAvailable(CommandId::extractToOtherPane));
    ASSERT_TRUE(m_registry.run(CommandId::extractToOtherPane));
    // The beep serves as the end signal, because run() returns before the copying is over.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_beeps == 1; }));

    EXPECT_EQ(contentOf(home("out/docs/a.txt")), "a");
    EXPECT_EQ(contentOf(home("out/a[1].txt")), "one");
    EXPECT_EQ(contentOf(home("out/-x")), "dash");
    EXPECT_EQ(contentOf(home("out/a#b.txt")), "hash");
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

// The entry keeps its path from the archive's root: marked in "/docs", it lands in
// "out/docs/a.txt" and not straight in "out".
TEST_F(ExtractToOtherPaneTest, AnEntryOfASubfolderArrivesInThatFolder)
{
    browse({{"docs/a.txt", "a"}});
    QCoro::waitFor(pane().navigate("/docs"));
    select(pane(), {"a.txt"});

    QCoro::waitFor(m_extraction.extractToOtherPane());

    EXPECT_EQ(contentOf(home("out/docs/a.txt")), "a");
    EXPECT_FALSE(QFile::exists(home("out/a.txt")));
}

TEST_F(ExtractToOtherPaneTest, OneFailingEntryOfThreeIsNamedInTheSummary)
{
    browse({{"one.txt", "1"}, {"bad.txt", "BADBADBADBAD"}, {"three.txt", "3"}});
    // Damages one entry after the pane has listed the zip. This relies on the content lying
    // uncompressed in the file, where the text can be found.
    QFile archive(home("x.zip"));
    ASSERT_TRUE(archive.open(QIODevice::ReadWrite));
    QByteArray bytes = archive.readAll();
    // Only the first letter changes and the length stays 12, so the offsets in the zip still hold
    // while the entry's checksum no longer matches.
    bytes.replace("BADBADBADBAD", "XADBADBADBAD");
    // readAll() left the position at the end; without going back, the write would append a second
    // copy.
    archive.seek(0);
    archive.write(bytes);
    archive.close();
    select(pane(), {"one.txt", "bad.txt", "three.txt"});
    // Button 1 goes on past the failed entry, so "three.txt" is still copied and the summary
    // counts 2 of 3.
    m_prompter.expect("Copy Failed", AlertAnswer::button(1))
        .expect("Extraction Complete", AlertAnswer::button(0));

    QCoro::waitFor(m_extraction.extractToOtherPane());

    EXPECT_EQ(m_prompter.asked().last().informativeText, "Extracted 2 of 3 items.\nFailed: bad.txt");
    EXPECT_EQ(contentOf(home("out/one.txt")), "1");
    EXPECT_EQ(contentOf(home("out/three.txt")), "3");
    EXPECT_EQ(m_beeps, 0);
}

TEST_F(ExtractToOtherPaneTest, EntriesReachAnOtherPaneThatIsNoLocalFolder)
{
    auto server = std::make_shared<test::FaultyMemoryProvider>();
    server->addFolder("/out");
    browse({{"docs/a.txt", "a"}, {"-x", "dash"}});
    // Has to follow browse(), which points the other pane at the local "out" folder.
    QCoro::waitFor(other().switchProvider(server, "/out", std::nullopt, false));
    select(pane(), {"docs", "-x"});

    QCoro::waitFor(m_extraction.extractToOtherPane());

    EXPECT_EQ(server->contentOf("/out/docs/a.txt"), "a");
    EXPECT_EQ(server->contentOf("/out/-x"), "dash");
    EXPECT_EQ(m_beeps, 1);
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

// Two cases in turn: a marked file in an ordinary folder, then a zip with the cursor on an entry
// but no mark. The cursor does not stand in for a missing mark here, unlike in the command that
// extracts an archive.
TEST_F(ExtractToOtherPaneTest, NothingHappensOutsideAZipOrWithoutMarks)
{
    select(pane(), {"a.txt"});
    EXPECT_FALSE(m_registry.isAvailable(CommandId::extractToOtherPane));
    QCoro::waitFor(m_extraction.extractToOtherPane());

    browse({{"one.txt", "1"}});
    cursorOn(pane(), "one.txt");
    QCoro::waitFor(m_extraction.extractToOtherPane());

    EXPECT_FALSE(QFile::exists(home("out/one.txt")));
    EXPECT_EQ(m_beeps, 0);
}

}  // namespace
