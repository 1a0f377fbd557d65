/*
 * Checks the path queries of LocalFileInfo against real entries whose names are not valid UTF-8.
 * The fixture creates a folder, a file and three symbolic links by system calls on raw bytes, and
 * the tests then ask through the text that PathCodec::decode makes of those bytes, so a lossy
 * round trip would show up as a wrong answer. The table test sets the calls that follow links
 * beside those that describe the entry itself.
 */
#include "TessalCore/local/LocalFileInfo.h"

#include "TessalCore/core/PathCodec.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <ostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace localFileInfoTest {

namespace {

mode_t currentUmask()
{
    // umask() tells the old mask only by setting a new one, so the mask is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Every answer comes from the exact bytes: the neighbour "x\xef\xbf\xbd",
// which shows like "x\xfe", must never answer for it.
class LocalFileInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // raw() builds on m_root, so it is set before the first entry is made.
        m_root = PathCodec::encode(m_dir.path());
        ASSERT_EQ(::mkdir(raw("folder-\xfe").constData(), 0755), 0);
        const int fd = ::open(raw("tool-\xe9").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0755);
        ASSERT_GE(fd, 0);
        ::close(fd);
        // The link text is relative, so the system resolves it from the folder that holds the
        // link, not from the working folder.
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
    // These three bytes are the UTF-8 form of U+FFFD, which lossy decoding puts in place of \xfe.
    EXPECT_FALSE(LocalFileInfo::exists(path("folder-\xef\xbf\xbd")));
    EXPECT_TRUE(LocalFileInfo::isExecutableFile(path("tool-\xe9")));
    // A folder made with 0755 has execute bits too, so the mode alone cannot decide.
    EXPECT_FALSE(LocalFileInfo::isExecutableFile(path("folder-\xfe")));
    EXPECT_TRUE(LocalFileInfo::isFolder(path("relative-\xff"))) << "links are followed";
    EXPECT_FALSE(LocalFileInfo::exists(path("dangling-\xff")));
    EXPECT_TRUE(LocalFileInfo::isSymLink(path("dangling-\xff")));
    EXPECT_FALSE(LocalFileInfo::isSymLink(path("folder-\xfe")));
    EXPECT_FALSE(LocalFileInfo::exists(QString()));
}

TEST_F(LocalFileInfoTest, LinkTargetsAreAbsoluteAndExact)
{
    // The link stores only "folder-\xfe"; the answer is joined to the link's own folder.
    EXPECT_EQ(LocalFileInfo::symLinkTarget(path("relative-\xff")), path("folder-\xfe"));
    EXPECT_EQ(LocalFileInfo::symLinkTarget(path("absolute-\xff")), path("tool-\xe9"));
    EXPECT_EQ(LocalFileInfo::symLinkTarget(path("dangling-\xff")), path("gone-\xfe"));
    // An entry that is no link and a missing entry both give nullopt.
    EXPECT_EQ(LocalFileInfo::symLinkTarget(path("folder-\xfe")), std::nullopt);
    EXPECT_EQ(LocalFileInfo::symLinkTarget(path("missing")), std::nullopt);
}

// What each call answers of one path: links followed or not.
struct StatusCase
{
    // Becomes part of the test's name, where GoogleTest takes only letters, digits and
    // underscores.
    const char* name;
    QByteArray path;
    bool exists;
    bool itemExists;
    bool isFolder;
    bool isSymLink;
};

void PrintTo(const StatusCase& c, std::ostream* os)
{
    *os << c.name;
}

class LocalFileStatusTable : public LocalFileInfoTest, public ::testing::WithParamInterface<StatusCase>
{
};

TEST_P(LocalFileStatusTable, AnswersAsTheSystemDoes)
{
    const StatusCase& c = GetParam();
    const QString subject = path(c.path);

    const std::optional<LocalFileInfo::Status> followed = LocalFileInfo::status(subject);
    const std::optional<LocalFileInfo::Status> item = LocalFileInfo::itemStatus(subject);

    EXPECT_EQ(LocalFileInfo::exists(subject), c.exists);
    EXPECT_EQ(followed.has_value(), c.exists);
    EXPECT_EQ(LocalFileInfo::itemExists(subject), c.itemExists);
    EXPECT_EQ(item.has_value(), c.itemExists);
    EXPECT_EQ(LocalFileInfo::isFolder(subject), c.isFolder);
    // An empty status counts as false here, which is what the missing and dangling rows expect.
    EXPECT_EQ(followed && followed->isFolder, c.isFolder);
    EXPECT_EQ(LocalFileInfo::isSymLink(subject), c.isSymLink);
    EXPECT_EQ(item && item->isSymLink, c.isSymLink);
    EXPECT_FALSE(followed && followed->isSymLink) << "a followed link reports its target";
}

INSTANTIATE_TEST_SUITE_P(
    LocalFileInfo, LocalFileStatusTable,
    ::testing::Values(StatusCase{"DanglingLink", "dangling-\xff", false, true, false, true},
                      StatusCase{"LinkToFolder", "relative-\xff", true, true, true, true},
                      StatusCase{"Folder", "folder-\xfe", true, true, true, false},
                      StatusCase{"MissingPath", "missing-\xfe", false, false, false, false}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

TEST_F(LocalFileInfoTest, StatusCarriesWhatCallersCompare)
{
    const std::optional<LocalFileInfo::Status> tool = LocalFileInfo::status(path("tool-\xe9"));
    const std::optional<LocalFileInfo::Status> viaLink = LocalFileInfo::status(path("absolute-\xff"));
    const std::optional<LocalFileInfo::Status> link = LocalFileInfo::itemStatus(path("absolute-\xff"));
    ASSERT_TRUE(tool && viaLink && link);

    EXPECT_TRUE(tool->isRegularFile);
    // With a umask of 027, for example, 0755 & ~027 gives 0750.
    EXPECT_EQ(tool->permissions, mode_t(0755 & ~currentUmask()));
    EXPECT_EQ(tool->owner, ::geteuid());
    EXPECT_EQ(std::pair(viaLink->device, viaLink->inode), std::pair(tool->device, tool->inode));
    EXPECT_NE(link->inode, tool->inode);
    // The link was made with the full path as its text, so the size is that path's length in
    // bytes.
    EXPECT_EQ(link->size, raw("tool-\xe9").size()) << "a link's size is its target's text";
}

}  // namespace

}  // namespace localFileInfoTest
