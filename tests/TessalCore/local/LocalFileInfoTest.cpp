#include "TessalCore/local/LocalFileInfo.h"

#include "TessalCore/core/PathCodec.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every answer comes from the exact bytes: the neighbour "x\xef\xbf\xbd",
// which shows like "x\xfe", must never answer for it.
class LocalFileInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = PathCodec::encode(m_dir.path());
        ASSERT_EQ(::mkdir(raw("folder-\xfe").constData(), 0755), 0);
        const int fd = ::open(raw("tool-\xe9").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0755);
        ASSERT_GE(fd, 0);
        ::close(fd);
        ASSERT_EQ(::symlink("folder-\xfe", raw("relative-\xff").constData()), 0);
        ASSERT_EQ(::symlink(raw("tool-\xe9").constData(), raw("absolute-\xff").constData()), 0);
        ASSERT_EQ(::symlink("gone-\xfe", raw("dangling-\xff").constData()), 0);
    }

    QByteArray raw(const QByteArray& name) const { return m_root + '/' + name; }
    QString path(const QByteArray& name) const { return PathCodec::decode(raw(name)); }

    test::TempDir m_dir;
    QByteArray m_root;
};

TEST_F(LocalFileInfoTest, AnswersForTheExactName)
{
    EXPECT_TRUE(LocalFileInfo::isFolder(path("folder-\xfe")));
    EXPECT_FALSE(LocalFileInfo::exists(path("folder-\xef\xbf\xbd")));
    EXPECT_TRUE(LocalFileInfo::isExecutableFile(path("tool-\xe9")));
    EXPECT_FALSE(LocalFileInfo::isExecutableFile(path("folder-\xfe")));
    EXPECT_TRUE(LocalFileInfo::isFolder(path("relative-\xff"))) << "links are followed";
    EXPECT_FALSE(LocalFileInfo::exists(path("dangling-\xff")));
    EXPECT_TRUE(LocalFileInfo::isSymLink(path("dangling-\xff")));
    EXPECT_FALSE(LocalFileInfo::isSymLink(path("folder-\xfe")));
    EXPECT_FALSE(LocalFileInfo::exists(QString()));
}

TEST_F(LocalFileInfoTest, LinkTargetsAreAbsoluteAndExact)
{
    EXPECT_EQ(LocalFileInfo::symLinkTarget(path("relative-\xff")), path("folder-\xfe"));
    EXPECT_EQ(LocalFileInfo::symLinkTarget(path("absolute-\xff")), path("tool-\xe9"));
    EXPECT_EQ(LocalFileInfo::symLinkTarget(path("dangling-\xff")), path("gone-\xfe"));
    EXPECT_EQ(LocalFileInfo::symLinkTarget(path("folder-\xfe")), std::nullopt);
    EXPECT_EQ(LocalFileInfo::symLinkTarget(path("missing")), std::nullopt);
}

}  // namespace
