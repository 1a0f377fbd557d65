/*
 * Runs the preview, viewer, compare and search readers on paths that are not regular files and
 * checks that they refuse them rather than read them. The parameterised fixture makes one special
 * file per case in its own temporary folder, and the tests hand that path to a different reader in
 * turn. Two plain tests cover the other side: ordinary paths are not classed as special, and
 * ignore files that are special yield no rules.
 */
#include "Quillmast/model/diff/FileComparison.h"
#include "Quillmast/model/preview/ItemAttributes.h"
#include "Quillmast/model/preview/PreviewBinaryTest.h"
#include "Quillmast/model/preview/PreviewReads.h"
#include "Quillmast/model/preview/PreviewTextHead.h"
#include "Quillmast/model/preview/SpecialFileType.h"
#include "Quillmast/model/search/IgnoreRules.h"
#include "Quillmast/model/search/SearchableText.h"
#include "Quillmast/model/viewer/PageCache.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/TessalError.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// The application's readers of a user's file refuse a FIFO, a socket and a
// device by name, at once: none waits for a writer or reads without end.
class SpecialFileReadersTest : public ::testing::TestWithParam<test::SpecialFile>
{
protected:
    SpecialFileReadersTest()
        : path(GetParam().make(dir))
    {
    }

    QString notAFile() const { return QStringLiteral("Not a file: ") + path; }

    // Declared before path because members are initialised in declaration order, and the
    // constructor makes the special file inside this folder.
    test::TempDir dir;
    const QString path;
};

TEST_P(SpecialFileReadersTest, TheViewerCannotOpenIt)
{
    try {
        PageCache cache(path, 4);
        // Without this line a constructor that returned normally would let the test pass.
        ADD_FAILURE() << "opened";
    } catch (const TessalError& error) {
        EXPECT_EQ(error, TessalError::notAFile(path));
    }
}

TEST_P(SpecialFileReadersTest, PreviewReadsSayWhyAndHoldNoBytes)
{
    const PreviewReads::Head head = PreviewReads::head(path, 65536);
    EXPECT_EQ(head.error, notAFile());
    EXPECT_TRUE(head.bytes.isEmpty());
    EXPECT_FALSE(PreviewTextHead::read(path));
    // With no content to judge, the expected answer rests on the name's extension alone.
    EXPECT_EQ(PreviewBinaryTest::isBinary(FileItem::from(path)),
              PreviewBinaryTest::binaryExtensions().contains(
                  PreviewBinaryTest::extension(QString::fromUtf8(GetParam().fileName))));
}

TEST_P(SpecialFileReadersTest, ItsAttributesNameWhatItIs)
{
    const ItemAttributes attributes = ItemAttributes::read(path);
    EXPECT_EQ(SpecialFileType::kindText(attributes.specialType), QString::fromUtf8(GetParam().kindText));
    EXPECT_EQ(SpecialFileType::of(path), attributes.specialType);
}

TEST_P(SpecialFileReadersTest, ACompareFailsByName)
{
    const QString text = dir.file(QStringLiteral("text.txt"), "a\n");

    // The special file stands on either side in turn, since both inputs must be checked.
    EXPECT_EQ(FileComparison::read(text, path).problem, notAFile());
    EXPECT_EQ(FileComparison::read(path, text).problem, notAFile());
}

TEST_P(SpecialFileReadersTest, ContentSearchFindsNothingInIt)
{
    EXPECT_FALSE(SearchableText::read(path));
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialFileReadersTest, ::testing::ValuesIn(test::specialFiles()),
                         test::specialFileName);

TEST(SpecialFileTypeTest, RegularFilesFoldersAndNothingAreNotSpecial)
{
    test::TempDir dir;
    // A braced list is evaluated left to right, so a.txt exists before the link to it is made. The
    // "missing" path is never created, and the link must be classed by its target, a regular file.
    for (const QString& path : {dir.file(QStringLiteral("a.txt"), "a"), dir.mkdir(QStringLiteral("folder")),
                                dir(QStringLiteral("missing")),
                                dir.symlink(dir(QStringLiteral("a.txt")), QStringLiteral("link"))}) {
        EXPECT_TRUE(SpecialFileType::of(path).isEmpty()) << path.toStdString();
        EXPECT_TRUE(ItemAttributes::read(path).specialType.isEmpty()) << path.toStdString();
    }
}

TEST(SpecialFileTypeTest, IgnoreFilesThatAreNoFilesGiveNoRules)
{
    // The FIFO would block a reader that waits for a writer, and the link to /dev/zero would feed
    // one without end. A rule set that loads at all must therefore have skipped both names.
    for (const char* target : {"fifo", "/dev/zero"}) {
        test::TempDir dir;
        dir.mkdir(QStringLiteral(".git"));
        dir.file(QStringLiteral("kept.log"));
        for (const QString& name : {QStringLiteral(".qmignore"), QStringLiteral(".gitignore")}) {
            if (QByteArray(target) == "fifo")
                dir.fifo(name);
            else
                dir.symlink(QString::fromUtf8(target), name);
        }
        IgnoreRules rules(dir.path());
        EXPECT_FALSE(rules.isIgnored(dir(QStringLiteral("kept.log")), false)) << target;
    }
}

}  // namespace
