/*
 * Checks that files, folders and links made through QString paths get names with their exact
 * bytes, even when those are not valid UTF-8. The names are looked up with lstat and readlink,
 * past Qt's own conversion of file names.
 */
#include "tests/support/TempDir.h"

#include "TessalCore/core/PathCodec.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool existsAsBytes(const QByteArray& path, mode_t kind)
{
    struct stat info
    {
    };
    // lstat does not follow links, so a link is seen as S_IFLNK and not as its target.
    return ::lstat(path.constData(), &info) == 0 && (info.st_mode & S_IFMT) == kind;
}

TEST(TempDir, MakesNamesThatAreNotUtf8WithTheirExactBytes)
{
    test::TempDir dir;
    const QString latin1 = PathCodec::decode(QByteArray("caf\xe9"));
    const QString file = dir.file(latin1 + QStringLiteral("/inner/x\x01.txt"), "data");
    dir.symlink(file, latin1 + QStringLiteral("/link"));

    const QByteArray root = PathCodec::encode(dir.path());
    EXPECT_TRUE(existsAsBytes(root + "/caf\xe9", S_IFDIR));
    EXPECT_TRUE(existsAsBytes(root + "/caf\xe9/inner/x\x01.txt", S_IFREG));
    EXPECT_TRUE(existsAsBytes(root + "/caf\xe9/link", S_IFLNK));
    char target[4096] = {};
    // readlink writes no terminator: the zeroed buffer, filled one byte short, supplies it.
    ASSERT_GT(::readlink((root + "/caf\xe9/link").constData(), target, sizeof target - 1), 0);
    EXPECT_EQ(QByteArray(target), PathCodec::encode(file));
}

}  // namespace
