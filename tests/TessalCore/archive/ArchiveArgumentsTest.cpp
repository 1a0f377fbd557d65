/*
 * Pins down the exact command line and standard input that each archive operation hands to its
 * external program. A table of cases runs real operations against a recording script that notes
 * what it got and then fails, so every case ends in an ArchiveError and nothing is really packed
 * or unpacked. Random and temporary parts of paths are replaced by fixed words before the
 * comparison. The remaining tests cover how the programs are searched for and which error wins
 * when several apply.
 */
#include "TessalCore/archive/ArchiveError.h"
#include "TessalCore/archive/ArchiveOperations.h"
#include "TessalCore/core/FileItem.h"
#include "tests/TessalCore/archive/ArchiveTestTools.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using test::itemsAt;
using test::RecordingTool;
using test::TempDir;

// Asked with "i", the script lists a Rar5 codec and succeeds, which makes the operations choose 7z
// for a RAR archive. Any other call prints "recorded" to standard error and exits with 3, the
// failure that the table test expects.
const QString kRarCodec
    = QStringLiteral("if [ \"$1\" = i ]; then printf 'Codecs:\\n 0 D 40305 Rar5\\n'; exit 0; fi\n"
                     "echo recorded >&2; exit 3");

struct ArgumentCase
{
    // The name becomes part of the test name, so it has to be unique and made of letters and
    // digits only.
    const char* name;
    // The file name given to the script. It decides which program the search finds, for instance
    // 7z or unar.
    const char* tool;
    std::function<void(const ArchiveOperations&, TempDir&)> run;
    // "$D" stands for the temp folder, "PARTIAL" for the hidden partial
    // archive beside the final name, "STAGING" for the staging folder.
    QStringList expected;
    // The exact bytes expected on standard input. Left out, the tool must get none, which matters
    // for the cases with passwords.
    QByteArray input = {};
    QString toolBody = {};
};

class ArchiveArguments : public testing::TestWithParam<ArgumentCase>
{
protected:
    // The recorded arguments in the form of the table.
    QStringList recorded(const RecordingTool& tool) const
    {
        QStringList arguments;
        // Taken by value because the loop rewrites it.
        for (QString argument : tool.arguments()) {
            // The part after the last slash, or the whole argument if it has none, since
            // lastIndexOf then gives -1 and the cut starts at 0.
            const QString name = argument.mid(argument.lastIndexOf(QLatin1Char('/')) + 1);
            if (name.startsWith(QStringLiteral(".qm-archive-")))
                argument = QStringLiteral("PARTIAL:") + name.mid(21);
            else if (argument.contains(QStringLiteral("/.qm-extract-")))
                argument = argument.left(argument.indexOf(QStringLiteral("/.qm-extract-")))
                    + QStringLiteral("/STAGING");
            // Comes last, when the staging name has been replaced. An option glued to its path
            // works too: -o, the temp folder and /out/STAGING becomes -o$D/out/STAGING.
            arguments.append(argument.replace(m_dir.path(), QStringLiteral("$D")));
        }
        return arguments;
    }

    TempDir m_dir;
};

TEST_P(ArchiveArguments, AreTheListTheToolGets)
{
    RecordingTool tool(QString::fromLatin1(GetParam().tool), GetParam().toolBody);
    ArchiveTools tools;
    // The same script sits in all the fixed slots, so an operation that picked the wrong one would
    // still be recorded, and its arguments would give it away.
    tools.zip = tools.unzip = tools.tar = tools.gunzip = tools.bunzip2 = tool.program();
    // Only the folder of the script is searched, so an installed 7z or unar cannot slip in. A case
    // named unar therefore runs where no 7z can be found.
    tools.searchFolders = {tool.folder()};
    // The extraction cases need an archive that exists, or they would end with the error for a
    // missing archive before the tool starts.
    m_dir.file(QStringLiteral("in.archive"), "x");
    // The tool runs in the items' folder.
    m_dir.mkdir(QStringLiteral("a/sub"));
    const ArchiveError error
        = test::thrown<ArchiveError>([&] { GetParam().run(ArchiveOperations(tools), m_dir); });
    // The reason is the script's own error output, which proves that the tool was started and that
    // no earlier check ended the run.
    EXPECT_EQ(error.reason(), QStringLiteral("recorded\n"));
    EXPECT_EQ(recorded(tool), GetParam().expected);
    EXPECT_EQ(tool.input(), GetParam().input);
}

// Three names that a tool could misread: as an option, as a list file and as a pattern. They lie
// at two depths, so the relative paths are checked as well.
QList<FileItem> selection(TempDir& dir)
{
    return itemsAt({dir("a/-h"), dir("a/sub/@list"), dir("a/x*")});
}

// The leading "./" keeps the first character of each argument from being a dash or an at sign. The
// paths are relative to the folder in which the tool runs.
const QStringList kItems{"./-h", "./sub/@list", "./x*"};

// Levels are brought into the range of the format: 12 becomes -9 and -3 becomes -0 for zip. A
// suffix that is already there is kept in any case, so Backup.ZIP stays while backup becomes
// backup.zip. The gzip tar operation looks only for its own suffix, which turns b.tar into
// b.tar.tar.gz.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveArguments,
    testing::Values(
        ArgumentCase{
            "zipClampsHigh", "zip",
            [](const ArchiveOperations& o, TempDir& d) { o.createZip(selection(d), d("Backup.ZIP"), 12); },
            QStringList{"-r", "-q", "-MM", "-9", "PARTIAL:Backup.ZIP", "--"} + kItems},
        ArgumentCase{
            "zipClampsLowAndAddsSuffix", "zip",
            [](const ArchiveOperations& o, TempDir& d) { o.createZip(selection(d), d("backup"), -3); },
            QStringList{"-r", "-q", "-MM", "-0", "PARTIAL:backup.zip", "--"} + kItems},
        ArgumentCase{"zipStoresLinksAsLinksWhenAsked", "zip",
                     [](const ArchiveOperations& o, TempDir& d) {
                         ArchiveCreationOptions links;
                         // Adds -y, with which zip stores a symbolic link itself instead of the
                         // file it points to.
                         links.storesLinks = true;
                         o.createZip(selection(d), d("b.zip"), std::nullopt, {}, links);
                     },
                     QStringList{"-r", "-q", "-MM", "-y", "PARTIAL:b.zip", "--"} + kItems},
        ArgumentCase{"zipWithoutLevel", "zip",
                     [](const ArchiveOperations& o, TempDir& d) {
                         // Without a level there is no digit option, so zip uses its own default.
                         o.createZip(selection(d), d("b.zip"), std::nullopt);
                     },
                     QStringList{"-r", "-q", "-MM", "PARTIAL:b.zip", "--"} + kItems},
        ArgumentCase{"tarBzip2RaisesLevelZero", "bsdtar",
                     [](const ArchiveOperations& o, TempDir& d) {
                         // Level 0 is raised to 1 because bzip2 levels start at 1, unlike those of
                         // zip.
                         o.createTar(selection(d), d("b"), TarCompression::bzip2, 0);
                     },
                     QStringList{"-c", "-j", "--options", "compression-level=1", "-f", "PARTIAL:b.tar.bz2"}
                         + kItems},
        ArgumentCase{
            "tarGzipOnlyAddsItsSuffix", "bsdtar",
            [](const ArchiveOperations& o, TempDir& d) { o.createTarGz(selection(d), d("b.tar"), 9); },
            QStringList{"-c", "-z", "--options", "compression-level=9", "-f", "PARTIAL:b.tar.tar.gz"}
                + kItems},
        ArgumentCase{"plainTarIgnoresItsLevel", "bsdtar",
                     [](const ArchiveOperations& o, TempDir& d) {
                         // Without compression a level has no meaning, so 5 leaves no trace in the
                         // arguments.
                         o.createTar(selection(d), d("b"), TarCompression::none, 5);
                     },
                     QStringList{"-c", "-f", "PARTIAL:b.tar"} + kItems},
        ArgumentCase{"sevenZipPasswordOnStandardInput", "7z",
                     [](const ArchiveOperations& o, TempDir& d) {
                         // The password is not an argument, since other processes can read those.
                         // A bare -p makes 7z ask for it, and it arrives on standard input with a
                         // line end. The -mhe=on that encrypts the file names too comes only with
                         // a password.
                         o.create7z(selection(d), d("b"), 4, QStringLiteral("s3cret"));
                     },
                     QStringList{"a", "-mx=4", "-p", "-mhe=on", "-spd", "PARTIAL:b.7z", "--"} + kItems,
                     "s3cret\n"},
        ArgumentCase{"sevenZipEmptyPasswordEncryptsNothing", "7z",
                     [](const ArchiveOperations& o, TempDir& d) {
                         // An empty password counts as none: no -p, no -mhe and nothing on
                         // standard input.
                         o.create7z(selection(d), d("b"), std::nullopt, QString());
                     },
                     QStringList{"a", "-spd", "PARTIAL:b.7z", "--"} + kItems},
        ArgumentCase{"unzipNeverOverwritesAndReadsTheArchiveLiterally",
                     "unzip",
                     [](const ArchiveOperations& o, TempDir& d) {
                         // unzip reads the archive name as a pattern, so each special character is
                         // put into brackets of its own: [ becomes [[], * becomes [*] and ?
                         // becomes [?]. The closing bracket needs no such care and stays.
                         d.file(QStringLiteral("x[1]*?.zip"));
                         o.extractZip(d("x[1]*?.zip"), d("out"));
                     },
                     {"-n", "-^", "-d", "$D/out/STAGING", "$D/x[[]1][*][?].zip"}},
        ArgumentCase{"zipWithAPasswordGoesThrough7zWithThePasswordOnStandardInput",
                     "7z",
                     [](const ArchiveOperations& o, TempDir& d) {
                         // A password sends a zip archive to 7z instead of unzip. The space and
                         // the dash in it show that the text reaches standard input in one piece.
                         o.extractZip(d("in.archive"), d("out"), {}, {}, QStringLiteral("pw -p"));
                     },
                     {"x", "-o$D/out/STAGING", "-spd", "$D/in.archive"},
                     "pw -p\n"},
        ArgumentCase{"sevenZipPasswordOnStandardInputOnly",
                     "7z",
                     [](const ArchiveOperations& o, TempDir& d) {
                         o.extract7z(d("in.archive"), d("out"), {}, {}, QStringLiteral("s3cret"));
                     },
                     {"x", "-o$D/out/STAGING", "-spd", "$D/in.archive"},
                     "s3cret\n"},
        ArgumentCase{"bsdtarKeepsNoOwners",
                     "bsdtar",
                     [](const ArchiveOperations& o, TempDir& d) { o.extractTar(d("in.archive"), d("out")); },
                     {"-xf", "$D/in.archive", "-C", "$D/out/STAGING", "--no-same-owner"}},
        ArgumentCase{"sevenZipExtractsThatArchiveOnly",
                     "7z",
                     [](const ArchiveOperations& o, TempDir& d) { o.extract7z(d("in.archive"), d("out")); },
                     {"x", "-o$D/out/STAGING", "-spd", "$D/in.archive"}},
        ArgumentCase{"rarThroughUnarWithAnEmptyPassword",
                     "unar",
                     [](const ArchiveOperations& o, TempDir& d) {
                         // unar gets the password as an argument of its own after -p, and an empty
                         // one is still passed on.
                         o.extractRAR(d("in.archive"), d("out"), QString());
                     },
                     {"-o", "$D/out/STAGING", "-p", "", "$D/in.archive"}},
        ArgumentCase{"rarThrough7zWhereItReadsRar",
                     "7z",
                     [](const ArchiveOperations& o, TempDir& d) {
                         // The script's codec list names Rar5, so 7z is taken and the password
                         // goes to standard input as for its other formats.
                         o.extractRAR(d("in.archive"), d("out"), QStringLiteral("pw"));
                     },
                     {"x", "-o$D/out/STAGING", "-spd", "$D/in.archive"},
                     "pw\n",
                     kRarCodec},
        ArgumentCase{"gunzipWritesToStandardOutput",
                     "gunzip",
                     [](const ArchiveOperations& o, TempDir& d) { o.extractGzip(d("in.archive"), d("out")); },
                     {"-c", "$D/in.archive"}}),
    [](const testing::TestParamInfo<ArgumentCase>& info) { return std::string(info.param.name); });

TEST(ArchiveToolSearch, LooksInItsFoldersInOrderAndOnlyForExistence)
{
    TempDir dir;
    // A folder, not a program, and in the first place searched. It wins over the file in the
    // second folder because the search tests only whether the path exists.
    dir.mkdir(QStringLiteral("first/7z"));
    dir.file(QStringLiteral("second/7z"));
    dir.file(QStringLiteral("second/unar"));
    ArchiveTools tools;
    tools.searchFolders = {dir("first"), dir("second")};
    EXPECT_EQ(tools.find7z(), dir("first/7z"));
    EXPECT_EQ(tools.findUnar(), dir("second/unar"));
    EXPECT_EQ(tools.findLsar(), std::nullopt);
    EXPECT_TRUE(ArchiveOperations(tools).is7zAvailable());

    // A folder found as 7z cannot start: the start failure is the reason.
    try {
        ArchiveOperations(tools).create7z(itemsAt({dir("second/unar")}), dir("a"), std::nullopt,
                                          std::nullopt);
        // Reached only if no exception came. FAIL records the failure and returns from the test,
        // so it does not end up in the handler below.
        FAIL();
    } catch (const ArchiveError& error) {
        EXPECT_EQ(error.kind(), ArchiveError::Kind::creationFailed);
        EXPECT_FALSE(error.reason().isEmpty());
    }
}

TEST(ArchiveToolSearch, AMissingToolIsReportedBeforeAMissingArchive)
{
    TempDir dir;
    ArchiveTools tools;
    // This folder does not exist, so no program is found and the lookups report both tools as
    // missing.
    tools.searchFolders = {dir("none")};
    const ArchiveOperations operations(tools);
    EXPECT_FALSE(operations.is7zAvailable());
    EXPECT_FALSE(operations.isUnarAvailable());
    EXPECT_EQ(ArchiveError::sevenZipNotAvailable(),
              (test::thrown<ArchiveError>([&] { operations.extract7z(dir("missing.7z"), dir("out")); })));
    EXPECT_EQ(ArchiveError::unarNotAvailable(), (test::thrown<ArchiveError>([&] {
                  operations.extractRAR(dir("missing.rar"), dir("out"), std::nullopt);
              })));
    // An empty selection is refused before the search.
    EXPECT_EQ(ArchiveError::noFilesSelected(),
              (test::thrown<ArchiveError>([&] { operations.create7z({}, dir("a"), 1, std::nullopt); })));
    // Uses the default tools, so a 7z has to be installed on the machine that runs this; only then
    // does the check for the archive come into play.
    EXPECT_EQ(ArchiveError::archiveNotFound(), (test::thrown<ArchiveError>([&] {
                  ArchiveOperations().extract7z(dir("missing.7z"), dir("out"));
              })));
    // None of the refused calls got as far as making the output folder.
    EXPECT_FALSE(QFileInfo::exists(dir("out")));
}

}  // namespace
