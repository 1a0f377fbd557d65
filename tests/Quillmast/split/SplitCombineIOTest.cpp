/*
 * Tests that cut a file into numbered parts, join them again and read the checksum manifest, with
 * real files in a temporary folder. The fixture writes a patterned source file, splits it, and
 * combines the set into a separate output, so source and result exist side by side for comparison.
 * Tables drive the size, damage and manifest parsing cases: each damage case starts from a good
 * split, spoils one thing and expects a given error with the folder unchanged. The sha256sum tool
 * serves as an independent judge of the manifest, and the last tests exercise the parser on text
 * alone.
 */
#include "Quillmast/model/split/SplitCombineIO.h"

#include "Quillmast/model/split/SplitCombineError.h"
#include "Quillmast/model/split/SplitManifest.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QProcess>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// The i / 251 term shifts the sequence a little every 251 bytes, because i * 7 alone would repeat
// every 256. Parts therefore differ from each other, and joining them in the wrong order shows:
// byte 0 is 0, while byte 1000 is (7000 + 3) & 0xff = 91.
QByteArray pattern(qint64 size)
{
    QByteArray bytes(int(size), Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[int(i)] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

// A file that can't be opened reads as empty, so a missing file fails a comparison only when the
// expected content isn't empty.
QByteArray contentOf(const QString& path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

class SplitCombineIOTest : public ::testing::Test
{
protected:
    // Keeps the bytes in m_original, so a test can compare the joined output, or the source
    // itself, with what was written at the start.
    QString source(qint64 size, const QString& name = QStringLiteral("data.bin"))
    {
        m_original = pattern(size);
        return m_dir.file(name, m_original);
    }
    qint64 split(const QString& path, qint64 partSize, SplitCombineIO::IsCancelled cancelled = {})
    {
        return SplitCombineIO::performSplitIO(path, partSize, {}, cancelled);
    }
    // The default output is "joined" and not the base name, because the source still lies in the
    // folder after a split and an existing output makes the combine throw.
    SplitCombineIO::CombineResult combine(const QString& base = QStringLiteral("data.bin"),
                                          const QString& output = {})
    {
        return SplitCombineIO::performCombineIO(base, m_dir.path(),
                                                output.isEmpty() ? m_dir("joined") : output, {}, {});
    }
    QStringList names() const
    {
        // Hidden and System are needed for an exact listing: they bring in dot files such as
        // temporary output, and also FIFOs and dangling links. Sorting by name lets tests compare
        // the whole list.
        return QDir(m_dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    // sha256sum -c on the manifest, in the set's folder.
    int checkWithSha256sum(const QString& manifest = QStringLiteral("data.bin.sha256"))
    {
        QProcess check;
        // Manifest lines hold bare file names, which sha256sum resolves against its working
        // directory.
        check.setWorkingDirectory(m_dir.path());
        check.start(QStringLiteral("sha256sum"), {QStringLiteral("--quiet"), QStringLiteral("-c"), manifest});
        check.waitForFinished(-1);
        return check.exitCode();
    }
    // Returns the kind and leaves the text in m_failure. Another exception type isn't caught here
    // and fails the test through the framework.
    SplitCombineError::Kind failureOfCombine()
    {
        try {
            combine();
        } catch (const SplitCombineError& error) {
            m_failure = error.errorDescription();
            return error.kind();
        }
        // The failure is recorded first, so the kind returned below can't let a case pass that
        // happens to expect noParts.
        ADD_FAILURE() << "the combine succeeded";
        return SplitCombineError::Kind::noParts;
    }

    test::TempDir m_dir;
    QByteArray m_original;
    QString m_failure;
};

// partSizes holds the expected size of each part in order; its length is also the expected number
// of parts.
struct SplitCase
{
    const char* name;
    qint64 size;
    qint64 partSize;
    QList<qint64> partSizes;
};

class SplitSizesTest : public SplitCombineIOTest, public ::testing::WithParamInterface<SplitCase>
{
};

// The sizes sit around the boundaries. 2000 bytes in parts of 1000 must give two parts and no
// empty third, and 5000 in parts of 4999 leaves a last part of a single byte.
const SplitCase splitCases[] = {
    {"TenMebibytesInFour", 10 * 1048576, 4 * 1048576, {4 * 1048576, 4 * 1048576, 2 * 1048576}},
    {"ExactlyTwoPartsLeaveNoEmptyThird", 2 * 1000, 1000, {1000, 1000}},
    {"OneByteBelowTheSize", 5000, 4999, {4999, 1}},
    {"PartsLargerThanAChunk", 9 * 1048576 + 3, 5 * 1048576, {5 * 1048576, 4 * 1048576 + 3}},
};

TEST_P(SplitSizesTest, PartsRoundTripAndSha256sumAcceptsTheManifest)
{
    const QString path = source(GetParam().size);
    EXPECT_EQ(split(path, GetParam().partSize), GetParam().partSizes.size());
    for (int i = 0; i < GetParam().partSizes.size(); ++i)
        EXPECT_EQ(QFileInfo(SplitCombineIO::partPaths("data.bin", m_dir.path()).value(i)).size(),
                  GetParam().partSizes.at(i));
    EXPECT_EQ(SplitCombineIO::partPaths("data.bin", m_dir.path()).size(), GetParam().partSizes.size());
    const QList<QByteArray> lines = contentOf(m_dir("data.bin.sha256")).split('\n');
    // Splitting the text at line feeds gives one element per part, one for the whole file, and an
    // empty one after the final line feed. Three parts therefore give five elements.
    ASSERT_EQ(lines.size(), GetParam().partSizes.size() + 2);
    EXPECT_TRUE(lines.last().isEmpty());
    EXPECT_TRUE(lines.at(lines.size() - 2).endsWith("  data.bin"));
    // The last manifest line names data.bin itself, so this check needs the source still in place
    // beside its parts.
    EXPECT_EQ(checkWithSha256sum(), 0);
    const auto result = combine();
    EXPECT_EQ(result.parts, GetParam().partSizes.size());
    EXPECT_EQ(result.verified, std::optional<bool>(true));
    EXPECT_EQ(contentOf(m_dir("joined")), m_original);
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitSizesTest, ::testing::ValuesIn(splitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SplitCombineIOTest, ResplittingIntoFewerPartsRemovesTheEarlierHigherParts)
{
    const QString path = source(5000);
    EXPECT_EQ(split(path, 1000), 5);
    EXPECT_EQ(split(path, 2500), 2);
    EXPECT_EQ(names(), (QStringList{"data.bin", "data.bin.001", "data.bin.002", "data.bin.sha256"}));
    EXPECT_EQ(checkWithSha256sum(), 0);
}

TEST_F(SplitCombineIOTest, PartOneThousandHasFourDigits)
{
    // Three digits are the least width and not a limit, so the number after 999 grows by a digit.
    EXPECT_EQ(SplitCombineIO::partName("N", 999), "N.999");
    EXPECT_EQ(SplitCombineIO::partName("N", 1000), "N.1000");
}

TEST_F(SplitCombineIOTest, APartNameHeldByALinkReplacesTheLinkAndLeavesItsTargetAlone)
{
    const QString target = m_dir.file(QStringLiteral("precious"), "keep me");
    m_dir.symlink(target, QStringLiteral("data.bin.002"));
    // The hard link below makes data.bin.001 the same file as the source. Writing into that name
    // in place would destroy the data still being read, so the split has to replace the directory
    // entry.
    const QString path = source(3000);
    ::link(PathCodec::encode(path).constData(), PathCodec::encode(m_dir("data.bin.001")).constData());
    ::symlink(PathCodec::encode(target).constData(), PathCodec::encode(m_dir("data.bin.sha256")).constData());
    EXPECT_EQ(split(path, 1000), 3);
    EXPECT_EQ(contentOf(target), "keep me");
    EXPECT_EQ(contentOf(path), m_original);
    EXPECT_FALSE(QFileInfo(m_dir("data.bin.002")).isSymLink());
    EXPECT_FALSE(QFileInfo(m_dir("data.bin.sha256")).isSymLink());
    EXPECT_EQ(checkWithSha256sum(), 0);
}

TEST_F(SplitCombineIOTest, LeftoverRemovalStopsAtAFolder)
{
    // Three parts are written, so removal starts at .004 and goes upward. The folder at .005 ends
    // it, which is why .006 survives.
    const QString path = source(3000);
    m_dir.file(QStringLiteral("data.bin.004"), "old");
    m_dir.mkdir(QStringLiteral("data.bin.005"));
    m_dir.file(QStringLiteral("data.bin.006"), "old");
    EXPECT_EQ(split(path, 1000), 3);
    EXPECT_FALSE(QFileInfo::exists(m_dir("data.bin.004")));
    EXPECT_TRUE(QFileInfo(m_dir("data.bin.005")).isDir());
    EXPECT_TRUE(QFileInfo::exists(m_dir("data.bin.006")));
}

TEST_F(SplitCombineIOTest, CancellingDuringTheSecondPartLeavesNoPartAndNoManifest)
{
    // The fourth question comes after the second part's first chunk, when one part is complete and
    // another has begun. Both must be gone afterwards, along with hidden temporary files, which
    // names() would list.
    const QString path = source(3 * 1048576);
    int asked = 0;
    // Asked before each chunk: the second part's first chunk is the third question.
    EXPECT_THROW(split(path, 1048576, [&asked] { return ++asked == 4; }), TessalError);
    EXPECT_EQ(names(), QStringList{"data.bin"});
}

TEST_F(SplitCombineIOTest, AnEmptyFileGivesOnlyTheWholeFileLine)
{
    m_dir.file(QStringLiteral("empty"), "");
    // With no parts written, the numbers to clean up begin at .001, so both old parts have to go.
    m_dir.file(QStringLiteral("empty.001"), "old part");
    m_dir.file(QStringLiteral("empty.002"), "old part");
    EXPECT_EQ(split(m_dir("empty"), 10), 0);
    EXPECT_EQ(contentOf(m_dir("empty.sha256")),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855  empty\n");
    EXPECT_FALSE(QFileInfo::exists(m_dir("empty.001")));
    EXPECT_FALSE(QFileInfo::exists(m_dir("empty.002")));
}

// One way to spoil a good set of three parts: damage runs after the split, and kind and message
// are what the combine must then report.
struct CombineFault
{
    const char* name;
    std::function<void(test::TempDir&)> damage;
    SplitCombineError::Kind kind;
    QString message;
};

class CombineFaultTest : public SplitCombineIOTest, public ::testing::WithParamInterface<CombineFault>
{
};

const CombineFault combineFaults[] = {
    {"AChangedByteInThePartNamesThePart",
     [](test::TempDir& dir) {
         // ReadWrite doesn't truncate, so the part keeps its 1000 bytes and only its digest
         // changes. The byte replaced is source byte 1010, which is (7070 + 4) & 0xff = 162, and
         // '!' is 33.
         QFile part(dir("data.bin.002"));
         part.open(QIODevice::ReadWrite);
         part.seek(10);
         part.write("!");
     },
     SplitCombineError::Kind::checksumMismatch,
     "Checksum mismatch in “data.bin.002” — it’s corrupt or from a different split. Nothing was written."},
    {"AMissingPart", [](test::TempDir& dir) { QFile::remove(dir("data.bin.002")); },
     SplitCombineError::Kind::missingPart, "Part “data.bin.002” is missing."},
    {"AManifestNameOutsideTheFolder",
     [](test::TempDir& dir) { dir.file(QStringLiteral("data.bin.sha256"), "0000  ../data.bin.001\n"); },
     SplitCombineError::Kind::missingPart, "Part “../data.bin.001” is missing."},
    {"ANameInOtherCaseIsAPartThatIsMissing",
     [](test::TempDir& dir) { dir.file(QStringLiteral("data.bin.sha256"), "0000  DATA.BIN\n"); },
     SplitCombineError::Kind::missingPart, "Part “DATA.BIN” is missing."},
    {"APartThatIsAFifo",
     [](test::TempDir& dir) {
         // Opening a FIFO for reading normally blocks until a writer appears, so the combine must
         // refuse it and not wait.
         QFile::remove(dir("data.bin.002"));
         dir.fifo(QStringLiteral("data.bin.002"));
     },
     SplitCombineError::Kind::cannotOpen, "Couldn’t open data.bin.002."},
    {"APartThatLinksToADevice",
     [](test::TempDir& dir) {
         // Reading /dev/zero never reaches an end, so a link to it must be refused before the
         // copying starts.
         QFile::remove(dir("data.bin.002"));
         dir.symlink(QStringLiteral("/dev/zero"), QStringLiteral("data.bin.002"));
     },
     SplitCombineError::Kind::cannotOpen, "Couldn’t open data.bin.002."},
    {"NoPartsAtAll",
     [](test::TempDir& dir) {
         // The manifest has to go too: while it lists parts, their absence is reported as
         // missingPart.
         for (const char* name : {"data.bin.001", "data.bin.002", "data.bin.003", "data.bin.sha256"})
             QFile::remove(dir(QString::fromLatin1(name)));
     },
     SplitCombineError::Kind::noParts, "No parts found for “data.bin”."},
};

TEST_P(CombineFaultTest, FailsWithoutWritingAnything)
{
    split(source(3000), 1000);
    GetParam().damage(m_dir);
    // Listed after the damage, so the comparison shows only what the combine itself leaves behind.
    const QStringList before = names();
    EXPECT_EQ(failureOfCombine(), GetParam().kind);
    EXPECT_EQ(m_failure, GetParam().message);
    EXPECT_EQ(names(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, CombineFaultTest, ::testing::ValuesIn(combineFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SplitCombineIOTest, WithoutAManifestTheNumberedPartsUpToAGapAreJoinedUnchecked)
{
    split(source(3000), 1000);
    QFile::remove(m_dir("data.bin.sha256"));
    QFile::remove(m_dir("data.bin.002"));
    const auto result = combine();
    EXPECT_EQ(result.parts, 1);
    // Tests that verified holds no value, meaning nothing was compared. Part .003 still exists but
    // lies behind the gap, so only the first 1000 bytes are joined.
    EXPECT_FALSE(result.verified);
    EXPECT_EQ(contentOf(m_dir("joined")), m_original.left(1000));
}

TEST_F(SplitCombineIOTest, AnExistingOutputStaysUntouched)
{
    split(source(3000), 1000);
    const QString output = m_dir.file(QStringLiteral("there"), "already here");
    EXPECT_THROW(combine(QStringLiteral("data.bin"), output), TessalError);
    EXPECT_EQ(contentOf(output), "already here");
    // The refused combine must not leave its temporary file either.
    for (const QString& name : names())
        EXPECT_FALSE(name.contains(QLatin1String(".qm-combine-"))) << name.toStdString();
}

struct ManifestCase
{
    const char* name;
    QByteArray text;
    QList<SplitManifest::Entry> parts;
    std::optional<QString> whole;
};

class ManifestParseTest : public ::testing::TestWithParam<ManifestCase>
{
};

const QString digestA = QStringLiteral("aa");
// A line named exactly N gives the whole digest, and the last such line wins; other names become
// parts. Digests are lowered in case, and extra blanks before a name go while those after it stay.
// The separator case is written as two literals because a hex escape takes in every hex digit that
// follows, so "\xa8" would swallow the "cc".
const ManifestCase manifestCases[] = {
    {"AsWritten", "aa  N.001\nbb  N\n", {{"N.001", "aa"}}, QStringLiteral("bb")},
    {"CarriageReturnsUpperCaseAndAsterisk",
     "AA *N.001\r\nBB     N\r\n",
     {{"N.001", "aa"}},
     QStringLiteral("bb")},
    {"UnicodeLineSeparators",
     "aa  N.001\xe2\x80\xa8"
     "cc  N.002\xc2\x85",
     {{"N.001", "aa"}, {"N.002", "cc"}},
     std::nullopt},
    {"LinesWithoutASpaceAreSkipped", "garbage\n\naa  N.001\n", {{"N.001", "aa"}}, std::nullopt},
    {"TheLastWholeLineCounts", "aa  N\nbb  N\n", {}, QStringLiteral("bb")},
    {"ANameKeepsItsBlanksAndMayBeEmpty", "aa  N.001 \nbb \n", {{"N.001 ", "aa"}, {"", "bb"}}, std::nullopt},
};

TEST_P(ManifestParseTest, ReadsLikeSha256sum)
{
    const SplitManifest manifest = SplitManifest::parse(GetParam().text, QStringLiteral("N"));
    EXPECT_EQ(manifest.parts, GetParam().parts);
    EXPECT_EQ(manifest.wholeDigest, GetParam().whole);
}

INSTANTIATE_TEST_SUITE_P(Cases, ManifestParseTest, ::testing::ValuesIn(manifestCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Bytes that are not UTF-8 in a damaged digest go back as they came, as a
// name's do.
TEST(ManifestFormatTest, WritesBackTheBytesItRead)
{
    // The text already has the written form, with lower-case digests, two blanks and a final line
    // feed, so format() can return it byte for byte. The literal is broken before the 1 to keep
    // that digit out of the hex escape.
    const QByteArray text("a\x9f\xcd\x9d  N.0\x8b" "1\nbb  N\n");
    EXPECT_EQ(SplitManifest::parse(text, QStringLiteral("N")).format(QStringLiteral("N")), text);
}

}  // namespace
