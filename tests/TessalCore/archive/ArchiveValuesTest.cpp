/*
 * Pins down the small value types and helpers of the archive code by handing them literal values
 * and comparing the answers with those written beside them. Formats, progress and names are
 * checked directly, while error messages, Info-ZIP patterns and common folders run through
 * parameterised tables, where a new case is one more entry. The expected texts are exact, so a
 * changed message or order fails here.
 */
#include "TessalCore/archive/ArchiveError.h"
#include "TessalCore/archive/ArchiveFormat.h"
#include "TessalCore/archive/ArchiveProgress.h"
#include "TessalCore/archive/ArchiveSelection.h"
#include "TessalCore/archive/DecompressedFile.h"
#include "TessalCore/archive/InfoZip.h"
#include "TessalCore/archive/SevenZipCodecs.h"

#include <gtest/gtest.h>

namespace {

TEST(ArchiveFormat, RawValuesNamesAndCreationFollowTheTable)
{
    using F = ArchiveFormat;
    // Lists compare in order, so moving a format fails this as well as adding one.
    EXPECT_EQ(ArchiveFormats::allCases(),
              (QList<F>{F::zip, F::tarGz, F::tarBz2, F::tar, F::sevenZip, F::rar}));
    EXPECT_EQ(ArchiveFormats::fromRawValue(QStringLiteral("tar.gz")), F::tarGz);
    // Raw values match by exact case, and an unknown one gives no format.
    EXPECT_EQ(ArchiveFormats::fromRawValue(QStringLiteral("ZIP")), std::nullopt);
    EXPECT_EQ(ArchiveFormats::displayName(F::tarBz2), QStringLiteral("Bzip2 Tar Archive"));
    EXPECT_EQ(ArchiveFormats::fileExtension(F::sevenZip), QStringLiteral("7z"));
    // Each format must come back from its own raw value, and rar is the one that can be read but
    // not created.
    for (F format : ArchiveFormats::allCases()) {
        EXPECT_EQ(ArchiveFormats::fromRawValue(ArchiveFormats::rawValue(format)), format);
        EXPECT_EQ(ArchiveFormats::canCreate(format), format != F::rar);
    }
}

TEST(ArchiveProgress, FractionCountsFilesOnlyAndIsNotClamped)
{
    // Three files of four give 3 / 4 = 0.75. The last two numbers are byte counts, and the 5 and 9
    // of the next case leave the fraction at 0.
    EXPECT_DOUBLE_EQ((ArchiveProgress{{}, 3, 4, 0, 0}.fractionCompleted()), 0.75);
    EXPECT_DOUBLE_EQ((ArchiveProgress{{}, 0, 0, 5, 9}.fractionCompleted()), 0.0);
    // A total of zero or less gives 0 instead of a division, while 5 of 4 stays 1.25.
    EXPECT_DOUBLE_EQ((ArchiveProgress{{}, 2, -1, 0, 0}.fractionCompleted()), 0.0);
    EXPECT_DOUBLE_EQ((ArchiveProgress{{}, 5, 4, 0, 0}.fractionCompleted()), 1.25);
}

struct MessageCase
{
    ArchiveError error;
    const char* message;
};

class ArchiveErrorMessage : public testing::TestWithParam<MessageCase>
{
};

TEST_P(ArchiveErrorMessage, ReadsAsTheTableSays)
{
    EXPECT_EQ(GetParam().error.errorDescription(), QString::fromUtf8(GetParam().message));
}

// The detail is appended untouched: " x " keeps its spaces, so two stand after the colon, and an
// empty detail leaves the message ending in a colon and a space.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveErrorMessage,
    testing::Values(
        MessageCase{ArchiveError::creationFailed(QStringLiteral(" x ")), "Failed to create archive:  x "},
        MessageCase{ArchiveError::creationFailed({}), "Failed to create archive: "},
        MessageCase{ArchiveError::extractionFailed(QStringLiteral("bad")), "Failed to extract archive: bad"},
        MessageCase{ArchiveError::sevenZipNotAvailable(),
                    "7z is not available. Install it with: sudo apt install p7zip-full"},
        MessageCase{ArchiveError::unarNotAvailable(),
                    "unar is not available. Install it with: sudo apt install unar"},
        MessageCase{ArchiveError::noFilesSelected(), "No files selected for archiving"},
        MessageCase{ArchiveError::archiveNotFound(), "Archive file not found"},
        MessageCase{ArchiveError::passwordRequired(), "This archive is encrypted and requires a password"},
        MessageCase{ArchiveError::incorrectPassword(), "Incorrect password for encrypted archive"}));

struct LiteralCase
{
    const char* path;
    const char* literal;
};

class InfoZipLiteral : public testing::TestWithParam<LiteralCase>
{
};

// Info-ZIP reads names as patterns, and a bracket pair around one character matches just that
// character. A minus matters only at the front, where it would start an option.
TEST_P(InfoZipLiteral, BracketsWildcardsAndALeadingMinus)
{
    EXPECT_EQ(InfoZip::literal(QString::fromUtf8(GetParam().path)), QString::fromUtf8(GetParam().literal));
}

// Only the opening bracket is wrapped, so "a[1].txt" becomes "a[[]1].txt" and the lone "]" of
// "a]b" stays. In "--" the first minus is wrapped and the second is not.
INSTANTIATE_TEST_SUITE_P(Cases, InfoZipLiteral,
                         testing::Values(LiteralCase{"a[1].txt", "a[[]1].txt"},
                                         LiteralCase{"*.txt", "[*].txt"},
                                         LiteralCase{"what?.zip", "what[?].zip"}, LiteralCase{"a]b", "a]b"},
                                         LiteralCase{"", ""}, LiteralCase{"-x", "[-]x"},
                                         LiteralCase{"a-b", "a-b"}, LiteralCase{"--", "[-]-"}));

struct BaseCase
{
    QStringList paths;
    const char* base;
    QStringList arguments;
};

class ArchiveSelectionBase : public testing::TestWithParam<BaseCase>
{
};

// Folders are compared by whole components, not by letters: "/Users/u/x/a" and "/Users/u/xy/b"
// share the text "/Users/u/x", yet their base is "/Users/u".
TEST_P(ArchiveSelectionBase, IsTheDeepestCommonFolderAndPathsStartWithDotSlash)
{
    const ArchiveSelection selection(GetParam().paths);
    EXPECT_EQ(selection.baseFolder(), QString::fromUtf8(GetParam().base));
    EXPECT_EQ(selection.toolArguments(), GetParam().arguments);
}

// A single path has its parent as base, and no paths give "/" with no arguments. The "./" in front
// keeps "-h" from being read as an option and "@list" as a list file.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveSelectionBase,
    testing::Values(BaseCase{{"/Users/u/Docs/a.txt", "/Users/u/Docs/sub/b.txt"},
                             "/Users/u/Docs",
                             {"./a.txt", "./sub/b.txt"}},
                    BaseCase{{"/Users/u/x/a", "/Users/u/xy/b"}, "/Users/u", {"./x/a", "./xy/b"}},
                    BaseCase{{"/Volumes/Disk/a", "/Users/u/b"}, "/", {"./Volumes/Disk/a", "./Users/u/b"}},
                    BaseCase{{"/a/b/c.txt"}, "/a/b", {"./c.txt"}},
                    BaseCase{{"/a/b/x", "/a/bc/y"}, "/a", {"./b/x", "./bc/y"}},
                    BaseCase{{"/etc/hosts"}, "/etc", {"./hosts"}}, BaseCase{{}, "/", {}},
                    BaseCase{{"/d/-h", "/d/@list"}, "/d", {"./-h", "./@list"}}));

// Only the last extension moves behind the number, so "a.tar" with 3 gives "a 3.tar". The dot that
// starts ".profile" begins no extension, so the number goes at the end.
TEST(DecompressedFileName, NumbersBeforeTheLastExtension)
{
    EXPECT_EQ(DecompressedFile::numberedName(QStringLiteral("notes.txt"), 2), QStringLiteral("notes 2.txt"));
    EXPECT_EQ(DecompressedFile::numberedName(QStringLiteral("data"), 2), QStringLiteral("data 2"));
    EXPECT_EQ(DecompressedFile::numberedName(QStringLiteral("a.tar"), 3), QStringLiteral("a 3.tar"));
    EXPECT_EQ(DecompressedFile::numberedName(QStringLiteral(".profile"), 2), QStringLiteral(".profile 2"));
}

TEST(SevenZipCodecs, FindsARarCodecOnlyAmongTheCodecs)
{
    // Rar stands here as a format, above the "Codecs:" heading, which does not count. The text
    // ends inside the codec section, so the line appended below becomes a codec.
    const QByteArray formats
        = "Formats:\n 0  ...F  Rar  rar r00  R a r ! 1A 07 00\n\nCodecs:\n 0 ED 40108 Deflate\n";
    EXPECT_FALSE(SevenZipCodecs::readsRar(formats));
    EXPECT_TRUE(SevenZipCodecs::readsRar(formats + " 0 D  40305 Rar5\n\nHashers:\n"));
    // The empty line ends the codecs, so a Rar among the hashers is not counted either.
    EXPECT_FALSE(SevenZipCodecs::readsRar("Codecs:\n\nHashers:\n 0 4 1 Rar\n"));
}

}  // namespace
