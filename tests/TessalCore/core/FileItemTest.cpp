#include "TessalCore/core/FileItem.h"

#include "TessalCore/core/FinderTagColors.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/PropertyList.h"
#include "tests/support/TempDir.h"

#include <QSet>
#include <QTimeZone>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <sys/xattr.h>

namespace {

FileItem item(const QString& name, bool isDirectory = false, qint64 size = 0)
{
    FileItem result;
    result.id = QUuid::createUuid();
    result.name = name;
    result.path = QStringLiteral("/data/") + name;
    result.isDirectory = isDirectory;
    result.size = size;
    result.modificationDate = QDateTime::currentDateTimeUtc();
    result.creationDate = result.modificationDate;
    result.posixPermissions = 0644;
    return result;
}

bool setRaw(const QString& path, const char* name, const QByteArray& value)
{
    return ::lsetxattr(PathCodec::encode(path).constData(), name, value.constData(), value.size(), 0) == 0;
}

QByteArray lastUsedValue(qint64 seconds, qint64 nanoseconds)
{
    QByteArray value(16, '\0');
    qToLittleEndian(seconds, value.data());
    qToLittleEndian(nanoseconds, value.data() + 8);
    return value;
}

TEST(FileItemTest, IdentityIsThePathAlone)
{
    FileItem first = item(QStringLiteral("a.txt"), false, 10);
    FileItem refreshed = item(QStringLiteral("a.txt"), false, 99);
    refreshed.modificationDate = first.modificationDate.addDays(-3);
    FileItem other = first;
    other.path = QStringLiteral("/elsewhere/a.txt");

    EXPECT_NE(first.id, refreshed.id);
    EXPECT_EQ(first, refreshed);
    EXPECT_EQ(qHash(first), qHash(refreshed));
    EXPECT_NE(first, other);
    EXPECT_EQ((QSet<FileItem>{first, refreshed, other}).size(), 2);
}

TEST(FileItemTest, FoldersComeFirstThenNamesInNaturalOrder)
{
    QList<FileItem> items = {item(QStringLiteral("file10")), item(QStringLiteral("zeta"), true),
                             item(QStringLiteral("File2")),  item(QStringLiteral("alpha"), true),
                             item(QStringLiteral("file1")),  item(QStringLiteral("Beta"))};
    std::sort(items.begin(), items.end());

    QStringList names;
    for (const FileItem& sorted : items)
        names.append(sorted.name);
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("alpha"), QStringLiteral("zeta"), QStringLiteral("Beta"),
                           QStringLiteral("file1"), QStringLiteral("File2"), QStringLiteral("file10")}));
}

struct PermissionsCase
{
    const char* label;
    quint16 mode;
    bool isDirectory;
    bool isSymlink;
    const char* expected;
};

class FileItemPermissionsTest : public ::testing::TestWithParam<PermissionsCase>
{
};

TEST_P(FileItemPermissionsTest, ShowsLikeALongListing)
{
    FileItem subject = item(QStringLiteral("x"), GetParam().isDirectory);
    subject.isSymlink = GetParam().isSymlink;
    subject.posixPermissions = GetParam().mode;
    EXPECT_EQ(subject.permissionsString(), QLatin1String(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FileItemPermissionsTest,
    ::testing::Values(PermissionsCase{"File755", 0755, false, false, "-rwxr-xr-x"},
                      PermissionsCase{"Folder700", 0700, true, false, "drwx------"},
                      PermissionsCase{"LinkToFile777", 0777, false, true, "lrwxrwxrwx"},
                      PermissionsCase{"LinkToFolder", 0755, true, true, "drwxr-xr-x"},
                      PermissionsCase{"SpecialBitsHidden", 07644, false, false, "-rw-r--r--"},
                      PermissionsCase{"EachClassApart", 0421, false, false, "-r---w---x"},
                      PermissionsCase{"None", 0, false, false, "----------"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(FileItemTest, AccessFlagsLookAtEveryClass)
{
    FileItem subject = item(QStringLiteral("x"));
    subject.posixPermissions = 0001;
    EXPECT_TRUE(subject.isExecutable());
    EXPECT_FALSE(subject.isReadable());
    subject.posixPermissions = 0040;
    EXPECT_TRUE(subject.isReadable());
    EXPECT_FALSE(subject.isWritable());
    subject.posixPermissions = 0200;
    EXPECT_TRUE(subject.isWritable());
    EXPECT_FALSE(subject.isExecutable());
}

struct ExtensionCase
{
    const char* name;
    bool isDirectory;
    std::optional<QString> expected;
};

void PrintTo(const ExtensionCase& extension, std::ostream* os)
{
    *os << extension.name;
}

class FileItemExtensionTest : public ::testing::TestWithParam<ExtensionCase>
{
};

TEST_P(FileItemExtensionTest, IsThePartAfterTheLastDot)
{
    EXPECT_EQ(item(QString::fromUtf8(GetParam().name), GetParam().isDirectory).fileExtension(),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Names, FileItemExtensionTest,
                         ::testing::Values(ExtensionCase{"archive.tar.gz", false, QStringLiteral("gz")},
                                           ExtensionCase{"README", false, std::nullopt},
                                           ExtensionCase{"Photo.JPG", false, QStringLiteral("JPG")},
                                           ExtensionCase{"Project.app", true, QStringLiteral("app")},
                                           ExtensionCase{"trailing.", false, std::nullopt},
                                           // A leading dot hides a file; it starts no extension.
                                           ExtensionCase{".bashrc", false, std::nullopt},
                                           ExtensionCase{".config.json", false, QStringLiteral("json")},
                                           ExtensionCase{"..", true, std::nullopt}));

TEST(FileItemTest, FormattedSizeOfAFolderIsFolder)
{
    EXPECT_EQ(item(QStringLiteral("dir"), true, 123456).formattedSize(), QStringLiteral("Folder"));
    EXPECT_EQ(item(QStringLiteral("f"), false, 1234567).formattedSize(), QStringLiteral("1.2 MB"));
}

TEST(FileItemTest, ParentPathDropsTheLastComponent)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b", "/a"}, {"/a", "/"}, {"/", "/"}, {"/a/b/", "/a"}, {"/a//b", "/a"}, {"name", ""},
    };
    for (const auto& [path, parent] : cases) {
        FileItem subject = item(QStringLiteral("x"));
        subject.path = QLatin1String(path);
        EXPECT_EQ(subject.parentPath(), QLatin1String(parent)) << path;
    }
}

TEST(FileItemTest, UrlIsAFileUrl)
{
    FileItem subject = item(QStringLiteral("a b.txt"));
    EXPECT_EQ(subject.url(), QUrl(QStringLiteral("file:///data/a%20b.txt")));
}

TEST(FileItemTest, DescriptionPadsTheSizeToTenCharacters)
{
    EXPECT_EQ(item(QStringLiteral("notes.txt"), false, 500).description(),
              QStringLiteral("-rw-r--r-- 500 bytes  notes.txt"));
    EXPECT_EQ(item(QStringLiteral("docs"), true).description(), QStringLiteral("drw-r--r-- Folder     docs"));
}

TEST(FileItemTest, ParentDirectoryEntryIsTheSyntheticParentRow)
{
    const FileItem row = FileItem::parentDirectoryEntry(QStringLiteral("/home"));
    EXPECT_EQ(row.name, QStringLiteral("[..]"));
    EXPECT_EQ(row.path, QStringLiteral("/home"));
    EXPECT_TRUE(row.isParentDirectoryEntry);
    EXPECT_FALSE(row.isGroupHeader);
    EXPECT_TRUE(row.isDirectory);
    EXPECT_EQ(row.posixPermissions, 0644);
    EXPECT_EQ(row.fileExtension(), std::nullopt);
    EXPECT_EQ(row.tags, std::nullopt);
    EXPECT_FALSE(row.id.isNull());
    EXPECT_EQ(row.modificationDate.timeSpec(), Qt::UTC);
}

TEST(FileItemTest, GroupHeaderCarriesTitleAndCount)
{
    const FileItem header = FileItem::groupHeader(QStringLiteral("Images"), 42, 3);
    EXPECT_EQ(header.path, QStringLiteral("/dev/null/.quillmast-group-3"));
    EXPECT_EQ(header.name, QStringLiteral("/"));
    EXPECT_EQ(header.groupTitle(), QStringLiteral("Images"));
    EXPECT_EQ(header.size, 42);
    EXPECT_TRUE(header.isGroupHeader);
    EXPECT_FALSE(header.isDirectory);
    EXPECT_NE(header, FileItem::groupHeader(QStringLiteral("Images"), 42, 4));

    FileItem flatRow = item(QStringLiteral("x"));
    flatRow.relativePath = QStringLiteral("sub/folder");
    EXPECT_EQ(flatRow.groupTitle(), std::nullopt);
}

class FileItemAttributesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_file = m_dir.file(QStringLiteral("file.txt"), "content");
        if (!setRaw(m_file, "user.qm.probe", "1"))
            GTEST_SKIP() << "the temp folder's file system keeps no user attributes";
        ::lremovexattr(PathCodec::encode(m_file).constData(), "user.qm.probe");
    }

    test::TempDir m_dir;
    QString m_file;
};

TEST_F(FileItemAttributesTest, AnItemWithoutAttributesHasNoTagsAndNoLastOpenedDate)
{
    const FileItem::ListingXattrs read = FileItem::readListingXattrs(m_file);
    EXPECT_EQ(read.tags, QStringList());
    EXPECT_EQ(read.lastOpened, std::nullopt);
    EXPECT_EQ(FileItem::readListingXattrs(m_dir(QStringLiteral("missing"))).tags, QStringList());
}

TEST_F(FileItemAttributesTest, ReadsTagsAndRecordsTheirColours)
{
    FinderTagColors::forget({QStringLiteral("FileItemTest-Tag")});
    FileItem::writeTagEntries({{QStringLiteral("FileItemTest-Tag"), 5}}, m_file);

    EXPECT_EQ(FileItem::readListingXattrs(m_file).tags, QStringList{QStringLiteral("FileItemTest-Tag")});
    EXPECT_EQ(FinderTagColors::colorIndex(QStringLiteral("FileItemTest-Tag")), 5);
}

struct LastUsedCase
{
    const char* label;
    QByteArray value;
    std::optional<QDateTime> expected;
};

class FileItemLastUsedTest : public FileItemAttributesTest, public ::testing::WithParamInterface<LastUsedCase>
{
};

TEST_P(FileItemLastUsedTest, ReadsTheLastUsedDate)
{
    ASSERT_TRUE(setRaw(m_file, "user.com.apple.lastuseddate#PS", GetParam().value));
    EXPECT_EQ(FileItem::readListingXattrs(m_file).lastOpened, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, FileItemLastUsedTest,
    ::testing::Values(LastUsedCase{"SecondsAndNanoseconds", lastUsedValue(1700000000, 250000000),
                                   QDateTime::fromMSecsSinceEpoch(1700000000250, QTimeZone::utc())},
                      LastUsedCase{"EightBytes", lastUsedValue(1700000000, 0).left(8), std::nullopt},
                      LastUsedCase{"TooLong", lastUsedValue(1700000000, 0) + "x", std::nullopt},
                      LastUsedCase{"ZeroSeconds", lastUsedValue(0, 5), std::nullopt},
                      LastUsedCase{"NegativeSeconds", lastUsedValue(-1, 0), std::nullopt},
                      LastUsedCase{"BeyondAnyDate", lastUsedValue(std::numeric_limits<qint64>::max(), 0),
                                   std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(FileItemAttributesTest, LoadTagsReadsOnlyWhenAbsent)
{
    FileItem::writeTagEntries({{QStringLiteral("Loaded"), 0}}, m_file);
    FileItem subject = item(QStringLiteral("file.txt"));
    subject.path = m_file;

    subject.loadTags();
    EXPECT_EQ(subject.tags, QStringList{QStringLiteral("Loaded")});

    subject.tags = QStringList();
    subject.loadTags();
    EXPECT_EQ(subject.tags, QStringList());
}

TEST_F(FileItemAttributesTest, LoadExtendedAttributesFollowsALink)
{
    ASSERT_TRUE(setRaw(m_file, "user.com.example.note", "x"));
    FileItem viaLink = item(QStringLiteral("link"));
    viaLink.path = m_dir.symlink(m_file, QStringLiteral("link"));

    viaLink.loadExtendedAttributes();
    EXPECT_EQ(viaLink.extendedAttributes, QStringList{QStringLiteral("com.example.note")});

    FileItem missing = item(QStringLiteral("missing"));
    missing.path = m_dir(QStringLiteral("missing"));
    missing.loadExtendedAttributes();
    EXPECT_EQ(missing.extendedAttributes, QStringList());
}

}  // namespace
