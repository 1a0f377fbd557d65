/*
 * Packs files and folders into a ZIP and checks the result with zipinfo: its name, its members and
 * how links are stored. Each test makes its files in the fixture's home, runs the compression to
 * its end and then looks at the disk. Tests of failures and of staging list the folders before and
 * after, since an equal listing proves that nothing was left behind. The naming rule is tested
 * apart, on made-up items that need no disk.
 */
#include "Quillmast/model/items/ArchiveCompression.h"

#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/process/ProcessRunner.h"
#include "tests/Quillmast/commands/PaneToolsFixture.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace archiveCompressionTest {

namespace {

struct NameCase
{
    const char* name;
    QStringList items;
    const char* expected;
};

class ArchiveNameTest : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(ArchiveNameTest, OneItemLosesItsLastExtensionSeveralTakeTheFoldersName)
{
    QList<FileItem> items;
    for (const QString& name : GetParam().items)
        items.append(test::fileItem(name, 1, false, "/home/u/Docs"));
    EXPECT_EQ(ArchiveCompression::archiveName(items, "/home/u/Docs"), QString::fromUtf8(GetParam().expected));
}

// Only the last extension goes, so "backup.tar.gz" keeps its ".tar". The dot that starts ".env"
// marks a hidden file and not an extension, so the whole name stays. Three items take the name of
// the folder, "Docs".
INSTANTIATE_TEST_SUITE_P(Names, ArchiveNameTest,
                         ::testing::Values(NameCase{"File", {"report.pdf"}, "report.zip"},
                                           NameCase{"Tar", {"backup.tar.gz"}, "backup.tar.zip"},
                                           NameCase{"NoExtension", {"README"}, "README.zip"},
                                           NameCase{"Hidden", {".env"}, ".env.zip"},
                                           NameCase{"Several", {"a", "b", "c"}, "Docs Archive.zip"}),
                         [](const auto& info) { return std::string(info.param.name); });

class ArchiveCompressionTest : public test::PaneToolsFixture
{
protected:
    ArchiveCompressionTest() { m_compression.registerOn(m_registry); }

    QString makeFile(const QString& name)
    {
        // A name may include a folder, as in "one/x.txt", but that folder must exist already:
        // opening a file does not create it.
        QFile file(home(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        return home(name);
    }
    void compress(const QStringList& names)
    {
        // Files made since the last listing must be in the pane before they can be selected.
        QCoro::waitFor(pane().refresh());
        select(pane(), names);
        ASSERT_TRUE(m_registry.isAvailable(CommandId::compress));
        // Called directly and not through the registry, so that the archive is finished when this
        // returns.
        QCoro::waitFor(m_compression.compressItems(pane().selectedItems(), pane()));
    }
    // The member names zipinfo lists, sorted.
    static QStringList membersOf(const QString& archive)
    {
        ProcessRequest request;
        request.program = "/usr/bin/zipinfo";
        // "-1" prints bare names, one to a line, with a trailing "/" for folders.
        request.arguments = {"-1", archive};
        const ProcessResult result = ProcessRunner::run(request);
        QStringList names = QString::fromUtf8(result.standardOutput).split('\n', Qt::SkipEmptyParts);
        names.sort();
        return names;
    }

    // Every item below the private temporary root: a staging copy left behind shows here.
    static QStringList tempLeftovers()
    {
        return QDir(AppPaths::tempRoot()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    ArchiveCompression m_compression{*m_window, {&m_context, nullptr}};
};

TEST_F(ArchiveCompressionTest, OneFileGoesBesideItAndASecondRunTakesTheNextFreeName)
{
    makeFile("report.pdf");

    compress({"report.pdf"});
    // The archive of the first run is now in the way. It must be neither replaced nor added to, so
    // the second becomes "report 1.zip".
    compress({"report.pdf"});

    EXPECT_EQ(membersOf(home("report.zip")), QStringList{"report.pdf"});
    EXPECT_EQ(membersOf(home("report 1.zip")), QStringList{"report.pdf"});
    EXPECT_GE(rowOf(pane(), "report 1.zip"), 0);
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

TEST_F(ArchiveCompressionTest, AFolderIsPackedUnderItsOwnNameAfterTheTakenOnes)
{
    // Both names are taken, so the count goes on to 2. These files only occupy the names and are
    // no real archives.
    makeFile("sub.zip");
    makeFile("sub 1.zip");

    compress({"sub"});

    EXPECT_EQ(membersOf(home("sub 2.zip")), QStringList({"sub/", "sub/inner.txt"}));
}

TEST_F(ArchiveCompressionTest, NamesThatLookLikeOptionsArePackedAsNames)
{
    makeFile("-T");
    // To zip, "-T" means testing the archive and "-TT" names the command to do it with. Read as
    // options, these two names would run "touch X", so a file X in either folder checked below
    // would give that away.
    makeFile("-TTtouch X");

    compress({"-T", "-TTtouch X"});

    const QString archive = home(QDir(m_home.path()).dirName() + " Archive.zip");
    EXPECT_EQ(membersOf(archive), QStringList({"-T", "-TTtouch X"}));
    EXPECT_FALSE(QFile::exists(home("X")));
    EXPECT_FALSE(QFile::exists(QDir::currentPath() + "/X"));
}

TEST_F(ArchiveCompressionTest, LinksArePackedAsLinksNotAsWhatTheyPointAt)
{
    makeFile("target.txt");
    ASSERT_TRUE(QFile::link("target.txt", home("link")));
    ASSERT_TRUE(QFile::link("/etc", home("outside")));

    compress({"link", "outside"});

    ProcessRequest request;
    request.program = "/usr/bin/zipinfo";
    // The long listing is needed here: its lines start with the type, "l" for a link, which "-1"
    // leaves out. MultilineOption lets ^ and $ match at each line.
    request.arguments = {home(QDir(m_home.path()).dirName() + " Archive.zip")};
    const QString listing = QString::fromUtf8(ProcessRunner::run(request).standardOutput);
    EXPECT_TRUE(listing.contains(QRegularExpression("^l.* link$", QRegularExpression::MultilineOption)))
        << listing.toStdString();
    EXPECT_TRUE(listing.contains(QRegularExpression("^l.* outside$", QRegularExpression::MultilineOption)))
        << listing.toStdString();
}

TEST_F(ArchiveCompressionTest, ItemsOfSeveralFoldersLieSideBySideAndTheirStagingCopyGoes)
{
    QDir(m_home.path()).mkpath("one/deep");
    QDir(m_home.path()).mkpath("two");
    makeFile("one/x.txt");
    makeFile("one/deep/y.txt");
    makeFile("two/-z");
    const QStringList before = tempLeftovers();

    // The items are passed in directly, since they come from different folders. Each lies at the
    // top of the archive under its last name: "one/deep" becomes "deep/" and keeps what is in it.
    QCoro::waitFor(m_compression.compressItems(
        {FileItem::from(home("one/x.txt")), FileItem::from(home("one/deep")), FileItem::from(home("two/-z"))},
        pane()));

    const QString archive = home(QDir(m_home.path()).dirName() + " Archive.zip");
    EXPECT_EQ(membersOf(archive), QStringList({"-z", "deep/", "deep/y.txt", "x.txt"}));
    EXPECT_EQ(tempLeftovers(), before);
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

TEST_F(ArchiveCompressionTest, TwoItemsOfOneNameMakeNoArchiveAndSayWhichOneFailed)
{
    QDir(m_home.path()).mkpath("one");
    QDir(m_home.path()).mkpath("two");
    makeFile("one/same.txt");
    makeFile("two/same.txt");
    const QStringList before = tempLeftovers();
    const QStringList listed = QDir(m_home.path()).entryList(QDir::AllEntries | QDir::Hidden);
    m_prompter.expect("Compression Failed", AlertAnswer::button(0));

    QCoro::waitFor(m_compression.compressItems(
        {FileItem::from(home("one/same.txt")), FileItem::from(home("two/same.txt"))}, pane()));

    ASSERT_EQ(m_prompter.asked().size(), 1);
    // The first "same.txt" has taken the name, so the second is the one that cannot be placed, and
    // the alert gives its full path.
    EXPECT_TRUE(m_prompter.asked().first().informativeText.contains(home("two/same.txt")));
    EXPECT_EQ(QDir(m_home.path()).entryList(QDir::AllEntries | QDir::Hidden), listed);
    EXPECT_EQ(tempLeftovers(), before);
}

TEST_F(ArchiveCompressionTest, AFailingZipLeavesNoArchiveNorItsPartUnderAnyName)
{
    makeFile("gone.txt");
    QCoro::waitFor(pane().refresh());
    select(pane(), {"gone.txt", "a.txt"});
    const QList<FileItem> items = pane().selectedItems();
    // Removed after it was selected, so zip is handed a name that no longer exists. "a.txt" could
    // still be packed, but an archive missing one of the chosen items must not be kept.
    QFile::remove(home("gone.txt"));
    const QStringList listed = QDir(m_home.path()).entryList(QDir::AllEntries | QDir::Hidden);
    m_prompter.expect("Compression Failed", AlertAnswer::button(0));

    QCoro::waitFor(m_compression.compressItems(items, pane()));

    EXPECT_TRUE(m_prompter.asked().first().informativeText.startsWith("Compression failed with exit code "));
    EXPECT_EQ(QDir(m_home.path()).entryList(QDir::AllEntries | QDir::Hidden), listed);
}

TEST_F(ArchiveCompressionTest, APaneNeitherLocalNorSftpIsToldItIsNotSupported)
{
    // The pane now shows neither a local folder nor an SFTP one, so the command must end in an
    // alert that names what is supported.
    showServer(pane());
    select(pane(), {"remote.txt"});
    m_prompter.expect("Compression Failed", AlertAnswer::button(0));

    ASSERT_NO_FATAL_FAILURE(run(CommandId::compress, [] { return true; }));

    EXPECT_EQ(
        m_prompter.asked().first().informativeText,
        "Compress works on local folders and SFTP connections. It isn't supported on this connection type "
        "yet.");
}

TEST_F(ArchiveCompressionTest, NothingMarkedLeavesCompressUnavailable)
{
    // The cursor alone does not mark an item, and compress works on marked ones.
    cursorOn(pane(), "a.txt");
    EXPECT_FALSE(m_registry.isAvailable(CommandId::compress));
}

}  // namespace

}  // namespace archiveCompressionTest
