/*
 * Pins down the two stored forms behind a folder bookmark: the JSON record of one folder's path,
 * device and inode, and the JSON object that maps each path to its data in base64. Each form is
 * written and read back, and then read from a table of accepted and refused input.
 */
#include "Quillmast/model/access/FolderIdentity.h"
#include "Quillmast/model/access/StoredFolderBookmarks.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(FolderBookmarkDataTest, AFoldersIdentityIsItsDeviceAndInodeThroughLinks)
{
    test::TempDir dir;
    const QString folder = dir.mkdir(QStringLiteral("work"));
    const QString link = dir.symlink(folder, QStringLiteral("link"));
    struct stat info
    {
    };
    ASSERT_EQ(::stat(folder.toUtf8().constData(), &info), 0);

    // The identity keeps the link's own path but takes device and inode from the folder it points
    // to, hence the stat on the folder above.
    const FolderIdentity identity = FolderIdentity::of(link);

    EXPECT_EQ(identity, (FolderIdentity{link, qint64(info.st_dev), qint64(info.st_ino)}));
    EXPECT_EQ(identity.bookmarkData(),
              QStringLiteral("{\"device\":%1,\"inode\":%2,\"path\":\"%3\"}")
                  .arg(info.st_dev)
                  .arg(info.st_ino)
                  .arg(link)
                  .toUtf8());
    EXPECT_EQ(FolderIdentity::fromBookmarkData(identity.bookmarkData()), identity);
}

TEST(FolderBookmarkDataTest, BookmarkDataReadsOnlyAsTheRecord)
{
    // The raw strings leave the JSON escapes to the reader. The first inode is the largest signed
    // 64-bit number, which a double cannot hold exactly, so the row fails if numbers pass through
    // one. An unknown key is ignored, while one unfit path or number refuses the whole record.
    const struct
    {
        QByteArray data;
        std::optional<FolderIdentity> read;
    } cases[] = {
        {R"({"path":"/srv/caf\u00e9","device":2049,"inode":9223372036854775807})",
         FolderIdentity{QStringLiteral("/srv/caf\u00e9"), 2049, 9223372036854775807LL}},
        {R"({"path":"/","device":0,"inode":0,"more":true})", FolderIdentity{QStringLiteral("/"), 0, 0}},
        {R"({"path":"srv","device":1,"inode":2})", std::nullopt},
        {R"({"path":"/a\u0000b","device":1,"inode":2})", std::nullopt},
        {R"({"path":"/a\udc80","device":1,"inode":2})", std::nullopt},
        {R"({"path":"/a","device":-1,"inode":2})", std::nullopt},
        {R"({"path":"/a","device":1,"inode":2.5})", std::nullopt},
        {R"({"path":"/a","device":"1","inode":2})", std::nullopt},
        {R"({"path":"/a","device":1})", std::nullopt},
        {R"(["/a",1,2])", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : cases)
        EXPECT_EQ(FolderIdentity::fromBookmarkData(row.data), row.read) << row.data.constData();
}

TEST(FolderBookmarkDataTest, TheStoredValueMapsPathsToBase64Data)
{
    // The length 2 is needed because the first byte is zero. The bytes 00 FF give the six-bit
    // groups 0, 15 and 60, which are A, P and 8, and one = as padding.
    const StoredFolderBookmarks::Entries entries{{QStringLiteral("/a"), QByteArray("\x00\xff", 2)},
                                                 {QStringLiteral("/caf\u00e9"), QByteArray("{}")}};
    const QByteArray stored = StoredFolderBookmarks::encode(entries);
    EXPECT_EQ(stored, QStringLiteral("{\"/a\":\"AP8=\",\"/caf\u00e9\":\"e30=\"}").toUtf8());
    EXPECT_EQ(StoredFolderBookmarks::decode(stored), entries);
    EXPECT_EQ(StoredFolderBookmarks::encode({}), "{}");

    const struct
    {
        QByteArray stored;
        bool decodes;
    } cases[] = {
        {"{}", true},
        {R"({"/a":"AP8="})", true},
        {R"({"/a":"AP8"})", false},
        {R"({"/a":"not base64!"})", false},
        {R"({"/a":1})", false},
        {R"({"/a\udc80":"AP8="})", false},
        {R"([])", false},
        {"{not json", false},
    };
    for (const auto& row : cases)
        EXPECT_EQ(StoredFolderBookmarks::decode(row.stored).has_value(), row.decodes)
            << row.stored.constData();
}

}  // namespace
