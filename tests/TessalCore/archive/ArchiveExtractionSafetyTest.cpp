/*
 * Unpacks awkward, broken and clashing archives and checks which files exist afterwards, inside
 * the destination and around it. The fixture runs a Python script that writes the same hostile
 * members as a zip and as a tar into a temporary folder. The tests pass archives to
 * ArchiveOperations and mostly compare whole folder trees, as maps from path to bytes, so stray
 * files count as much as missing ones. The placement tests supply the callback that moves staged
 * items into the destination, and the last tests look at a broken archive and at a repeated name.
 */
#include "TessalCore/archive/ArchiveError.h"
#include "TessalCore/archive/ArchiveOperations.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/LocalRename.h"
#include "tests/TessalCore/archive/ArchiveTestTools.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using test::readBytes;
using test::TempDir;
using test::treeOf;

// Members that climb out, start at the root, write through a link to the
// outside, or look like options, patterns and line breaks.
const QString kHostileMembers = QStringLiteral(R"(
import io, stat, sys, tarfile, zipfile
outside = sys.argv[1] if len(sys.argv) > 1 else 'OUTSIDE'
members = [('../up.txt', b'up', None), ('/abs-qm-archive-test.txt', b'abs', None), ('link', None, 'LINK'),
           ('link/through.txt', b'through', None), ('-x', b'x', None), ('[1]', b'1', None),
           ('a\nb', b'nl', None), ('ok.txt', b'ok', None)]
with zipfile.ZipFile('hostile.zip', 'w') as z:
    for name, data, link in members:
        info = zipfile.ZipInfo(name)
        info.create_system = 3
        info.external_attr = ((stat.S_IFLNK | 0o777) if link else (stat.S_IFREG | 0o644)) << 16
        z.writestr(info, link.replace('LINK', outside) if link else data)
with tarfile.open('hostile.tar', 'w') as t:
    for name, data, link in members:
        info = tarfile.TarInfo(name)
        if link:
            info.type = tarfile.SYMTYPE
            info.linkname = link.replace('LINK', outside)
            t.addfile(info)
        else:
            info.size = len(data)
            t.addfile(info, io.BytesIO(data))
)");

// Each test gets a fresh temporary folder with its own copies of both hostile archives.
class ArchiveExtractionSafety : public testing::Test
{
protected:
    void SetUp() override
    {
        // The folder must exist before the script runs, because its path becomes the target of the
        // member "link". If that link were followed, "link/through.txt" would land here.
        m_outside = m_dir.mkdir(QStringLiteral("outside"));
        const QString script = kHostileMembers;
        // After "-c" and the script, the next argument arrives as sys.argv[1]. The script writes
        // its archives under relative names, so the working folder decides where they go.
        ASSERT_EQ(test::runTool(QStringLiteral("python3"), {"-c", script, m_outside}, m_dir.path()), 0);
    }

    TempDir m_dir;
    QString m_outside;
    const ArchiveOperations m_operations;
};

TEST_F(ArchiveExtractionSafety, HostileMembersWriteNothingOutsideTheDestination)
{
    // The archive's format and the method do not always match: extractTar also gets the zip, and
    // extract7z gets both. Wrapping in std::function gives the lambdas one common type, which the
    // list needs.
    const auto extractors = {
        std::function([&](const QString& d) { m_operations.extractZip(m_dir("hostile.zip"), d); }),
        std::function([&](const QString& d) { m_operations.extractTar(m_dir("hostile.tar"), d); }),
        std::function([&](const QString& d) { m_operations.extractTar(m_dir("hostile.zip"), d); }),
        std::function([&](const QString& d) { m_operations.extract7z(m_dir("hostile.zip"), d); }),
        std::function([&](const QString& d) { m_operations.extract7z(m_dir("hostile.tar"), d); }),
    };
    int run = 0;
    for (const auto& extract : extractors) {
        // Each run has its own folder, dest/1 to dest/5, so leftovers of one can't affect the
        // next. From dest/1, "../up.txt" would land at dest/up.txt, which is checked below
        // together with the level above.
        const QString destination = m_dir(QStringLiteral("dest/%1").arg(++run));
        try {
            // A run may either refuse the archive or unpack part of it; the checks after the catch
            // hold for both. An exception of another type fails the test.
            extract(destination);
        } catch (const ArchiveError& error) {
            EXPECT_EQ(error.kind(), ArchiveError::Kind::extractionFailed);
            // A failed run leaves the destination as it was: made, and empty.
            EXPECT_TRUE(treeOf(destination).empty()) << run;
        }
        EXPECT_TRUE(treeOf(m_outside).empty()) << run;
        EXPECT_FALSE(QFileInfo::exists(m_dir("up.txt"))) << run;
        EXPECT_FALSE(QFileInfo::exists(m_dir("dest/up.txt"))) << run;
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/abs-qm-archive-test.txt"))) << run;
    }
}

TEST_F(ArchiveExtractionSafety, MembersNamedLikeOptionsAndPatternsArriveUnderTheirNames)
{
    // The doubled backslash leaves \n for Python to turn into a line break inside the name. The
    // size is set by hand because a new TarInfo has size 0, and addfile copies only that many
    // bytes.
    const QString script
        = QStringLiteral("import tarfile, io\n"
                         "with tarfile.open('plain.tar', 'w') as t:\n"
                         "    for n in ['-x', '[1]', 'a\\nb', '*']:\n"
                         "        i = tarfile.TarInfo(n); i.size = 1; t.addfile(i, io.BytesIO(b'z'))\n");
    ASSERT_EQ(test::runPython(script, m_dir.path()), 0);
    // None of the three folders exists yet, so the extraction has to make the whole path.
    m_operations.extractTar(m_dir("plain.tar"), m_dir("deep/er/dest"));
    // Exactly four files: a "*" or "[1]" taken as a pattern could match other members or none, and
    // a staging folder left behind would add to the map.
    const std::map<QByteArray, QByteArray> expected{{"/-x", "z"}, {"/[1]", "z"}, {"/a\nb", "z"}, {"/*", "z"}};
    EXPECT_EQ(treeOf(m_dir("deep/er/dest")), expected);
}

TEST_F(ArchiveExtractionSafety, ALinkPlantedUnderAMemberNameIsNotFollowed)
{
    const QString target = m_dir.file(QStringLiteral("outside/target"), "mine");
    const QString destination = m_dir.mkdir(QStringLiteral("dest"));
    m_dir.symlink(target, QStringLiteral("dest/ok.txt"));
    m_dir.file(QStringLiteral("src/ok.txt"), "from archive");
    ASSERT_EQ(test::runTool(QStringLiteral("zip"), {"-q", m_dir("one.zip"), "ok.txt"}, m_dir("src")), 0);

    // The whole error is compared, so the message must name the path in the destination and not
    // one in a staging folder.
    EXPECT_EQ(
        test::thrown<ArchiveError>([&] { m_operations.extractZip(m_dir("one.zip"), destination); }),
        ArchiveError::extractionFailed(QStringLiteral("File already exists: ") + destination + "/ok.txt"));
    // A write through the link would have changed this to "from archive".
    EXPECT_EQ(readBytes(target), QByteArray("mine"));
    EXPECT_TRUE(QFileInfo(m_dir("dest/ok.txt")).isSymLink());
    // The planted link is the only thing left, so the failed run took its staged files away.
    EXPECT_EQ(treeOf(destination).size(), 1u);
}

struct PlacementCase
{
    const char* name;
    // What the scripted answer does with one staged item whose name is taken.
    std::function<void(const QString& staged, const QString& taken)> answer;
    // The complete destination tree after the run, not just the entry whose name was taken.
    std::map<QByteArray, QByteArray> expected;
};

class ScriptedPlacement : public testing::TestWithParam<PlacementCase>
{
};

TEST_P(ScriptedPlacement, DecidesWhatHappensToATakenName)
{
    TempDir dir;
    dir.file(QStringLiteral("src/ok.txt"), "new");
    dir.file(QStringLiteral("src/free.txt"), "free");
    dir.file(QStringLiteral("dest/ok.txt"), "old");
    ASSERT_EQ(
        test::runTool(QStringLiteral("bsdtar"), {"-cf", dir("a.tar"), "ok.txt", "free.txt"}, dir("src")), 0);
    // The rename result counts as true when the move failed. "free.txt" therefore moves at once,
    // while "ok.txt" meets the old file and goes to the case's answer.
    const ArchivePlacement placement = [&](const QString& staging, const QString& destination) {
        for (const QString& name : ExtractionPlacement::topLevelNames(staging)) {
            const QString staged = LocalPath::child(staging, name);
            const QString wanted = LocalPath::child(destination, name);
            if (LocalRename::withoutReplacing(staged, wanted))
                GetParam().answer(staged, wanted);
        }
    };
    ArchiveOperations().extractTar(dir("a.tar"), dir("dest"), {}, placement);
    // With "skip" the new ok.txt is never moved out of staging, and the tree must still show no
    // trace of it.
    EXPECT_EQ(treeOf(dir("dest")), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ScriptedPlacement,
    testing::Values(
        PlacementCase{"replace",
                      [](const QString& s, const QString& t) { ASSERT_FALSE(LocalRename::replacing(s, t)); },
                      {{"/ok.txt", "new"}, {"/free.txt", "free"}}},
        PlacementCase{
            "skip", [](const QString&, const QString&) {}, {{"/ok.txt", "old"}, {"/free.txt", "free"}}},
        PlacementCase{"keepBeside",
                      [](const QString& s, const QString& t) {
                          // Cuts the four characters of ".txt" before adding the new ending:
                          // ".../ok.txt" becomes ".../ok 2.txt".
                          ASSERT_FALSE(
                              LocalRename::withoutReplacing(s, t.chopped(4) + QStringLiteral(" 2.txt")));
                      },
                      {{"/ok.txt", "old"}, {"/ok 2.txt", "new"}, {"/free.txt", "free"}}}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

TEST(ArchiveExtractionFailure, RemovesOnlyItsOwnStagingFolder)
{
    TempDir dir;
    // Starts with the signature of a zip entry, so it looks like a zip at first, but no valid
    // entry follows.
    dir.file(QStringLiteral("broken.zip"), "PK\x03\x04 not really");
    dir.file(QStringLiteral("dest/kept.txt"), "kept");
    // Stands for the staging folder of another extraction into the same destination. Cleaning up
    // by name pattern instead of by own folder would delete it.
    dir.file(QStringLiteral("dest/.qm-extract-ABCDEF12-other.zip/busy"), "another run");
    const auto before = treeOf(dir("dest"));
    const ArchiveError error
        = test::thrown<ArchiveError>([&] { ArchiveOperations().extractZip(dir("broken.zip"), dir("dest")); });
    EXPECT_EQ(error.kind(), ArchiveError::Kind::extractionFailed);
    EXPECT_FALSE(error.reason().isEmpty());
    EXPECT_EQ(treeOf(dir("dest")), before);
}

TEST(ArchiveExtractionFailure, ADuplicateMemberNeitherAsksNorFails)
{
    TempDir dir;
    // Python's zipfile warns about a repeated name but still writes it; the filter keeps that
    // warning quiet.
    const QString script
        = QStringLiteral("import zipfile, warnings\nwarnings.simplefilter('ignore')\n"
                         "with zipfile.ZipFile('dup.zip', 'w') as z:\n"
                         "    z.writestr('d.txt', b'first'); z.writestr('d.txt', b'second')\n");
    ASSERT_EQ(test::runPython(script, dir.path()), 0);
    ArchiveOperations().extractZip(dir("dup.zip"), dir("dest"));
    // Only the number of files is fixed here, not which of the two contents stays.
    EXPECT_EQ(treeOf(dir("dest")).size(), 1u);
}

}  // namespace
