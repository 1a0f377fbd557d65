/*
 * Checks the file record: identity, sort order, display texts, extended attributes, copying and
 * date storage. Many tests build records in memory with item(), which needs no file on disk. The
 * attribute tests write real attributes to a file in a temporary folder and are skipped where the
 * file system refuses them. The later groups compare whole snapshots of a record, or paths spelled
 * in different ways, to show that the way a record stores its data does not leak into its
 * behaviour.
 */
#include "TessalCore/core/FileItem.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/plist/PropertyList.h"
#include "TessalCore/tags/FinderTagColors.h"
#include "tests/support/TempDir.h"

#include <QSet>
#include <QTimeZone>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <sys/xattr.h>

namespace {

// Builds a record under /data with mode 0644 and the current time for both dates. Tests that
// depend on a path, mode or date set their own value afterwards.
FileItem item(const QString& name, bool isDirectory = false, qint64 size = 0)
{
    FileItem result;
    result.setName(name);
    result.setPath(QStringLiteral("/data/") + name);
    result.setDirectory(isDirectory);
    result.setSize(size);
    result.setModificationDate(QDateTime::currentDateTimeUtc());
    result.setCreationDate(result.modificationDate());
    result.setPosixPermissions(0644);
    return result;
}

// Writes the attribute bytes as given, bypassing the record's own writers, so malformed values can
// be stored too. The call acts on a link itself rather than its target, and flag 0 creates or
// replaces. A refusal by the file system comes back as false.
bool setRaw(const QString& path, const char* name, const QByteArray& value)
{
    return ::lsetxattr(PathCodec::encode(path).constData(), name, value.constData(), value.size(), 0) == 0;
}

// Lays out 16 bytes: seconds in the first eight, nanoseconds in the last eight, both little-endian
// whatever the machine's byte order. Tests shorten or extend the result to get wrong lengths.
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
    refreshed.setModificationDate(first.modificationDate().addDays(-3));
    FileItem other = first;
    other.setPath(QStringLiteral("/elsewhere/a.txt"));

    // Two records of the same path have different ids and still compare equal, so an id cannot
    // stand in for equality.
    EXPECT_NE(first.id(), refreshed.id());
    EXPECT_EQ(first, refreshed);
    EXPECT_EQ(qHash(first), qHash(refreshed));
    EXPECT_NE(first, other);
    // Three records but two distinct paths: the first two collapse into one entry of the set.
    EXPECT_EQ((QSet<FileItem>{first, refreshed, other}).size(), 2);
}

TEST(FileItemTest, FoldersComeFirstThenNamesInNaturalOrder)
{
    QList<FileItem> items = {item(QStringLiteral("file10")), item(QStringLiteral("zeta"), true),
                             item(QStringLiteral("File2")),  item(QStringLiteral("alpha"), true),
                             item(QStringLiteral("file1")),  item(QStringLiteral("Beta"))};
    // Sorting uses the record's own less-than. The folder zeta comes before the file Beta because
    // kind is compared before name; among the files, case is ignored and digits count as numbers,
    // so 2 comes before 10.
    std::sort(items.begin(), items.end());

    QStringList names;
    for (const FileItem& sorted : items)
        names.append(sorted.name());
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("alpha"), QStringLiteral("zeta"), QStringLiteral("Beta"),
                           QStringLiteral("file1"), QStringLiteral("File2"), QStringLiteral("file10")}));
}

struct PermissionsCase
{
    // Becomes part of the test name, so it has to be unique within the suite and hold just
    // letters, digits or underscores.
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
    subject.setSymlink(GetParam().isSymlink);
    subject.setPosixPermissions(GetParam().mode);
    EXPECT_EQ(subject.permissionsString(), QLatin1String(GetParam().expected));
}

// The folder mark wins over the link mark when both flags are set. In 07644 the leading 7 holds
// the set-id and sticky bits, which leave no trace in the text. Mode 0421 gives each class a
// different single bit, so swapping two classes would show.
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
    // Each mode here sets one bit in one class: execute for others, read for the group, write for
    // the owner. A flag is true if some class has the bit, regardless of who runs the test.
    subject.setPosixPermissions(0001);
    EXPECT_TRUE(subject.isExecutable());
    EXPECT_FALSE(subject.isReadable());
    subject.setPosixPermissions(0040);
    EXPECT_TRUE(subject.isReadable());
    EXPECT_FALSE(subject.isWritable());
    subject.setPosixPermissions(0200);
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

// The case of the extension is kept, and folders have extensions too. In ".config.json" the
// leading dot is passed over and the later one counts; in "trailing." nothing follows the dot, so
// the result is absent rather than empty.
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
    // The size of 123456 given to the folder must not show up in the text.
    EXPECT_EQ(item(QStringLiteral("dir"), true, 123456).formattedSize(), QStringLiteral("Folder"));
    EXPECT_EQ(item(QStringLiteral("f"), false, 1234567).formattedSize(), QStringLiteral("1.2 MB"));
}

TEST(FileItemTest, ParentPathDropsTheLastComponent)
{
    // Trailing and doubled slashes do not count as components, so "/a/b/" and "/a//b" both give
    // "/a". The root is its own parent, and a bare name has an empty one.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b", "/a"}, {"/a", "/"}, {"/", "/"}, {"/a/b/", "/a"}, {"/a//b", "/a"}, {"name", ""},
    };
    for (const auto& [path, parent] : cases) {
        FileItem subject = item(QStringLiteral("x"));
        subject.setPath(QLatin1String(path));
        EXPECT_EQ(subject.parentPath(), QLatin1String(parent)) << path;
    }
}

TEST(FileItemTest, UrlIsAFileUrl)
{
    FileItem subject = item(QStringLiteral("a b.txt"));
    // The space has to arrive percent-encoded, as a plain joining of scheme and path would not do.
    EXPECT_EQ(subject.url(), QUrl(QStringLiteral("file:///data/a%20b.txt")));
}

TEST(FileItemTest, DescriptionPadsTheSizeToTenCharacters)
{
    // "500 bytes" has nine characters, so one padding space and one separator follow it. "Folder"
    // has six, which makes four plus one.
    EXPECT_EQ(item(QStringLiteral("notes.txt"), false, 500).description(),
              QStringLiteral("-rw-r--r-- 500 bytes  notes.txt"));
    EXPECT_EQ(item(QStringLiteral("docs"), true).description(), QStringLiteral("drw-r--r-- Folder     docs"));
}

TEST(FileItemTest, ParentDirectoryEntryIsTheSyntheticParentRow)
{
    const FileItem row = FileItem::parentDirectoryEntry(QStringLiteral("/home"));
    // The shown name and the path are unrelated here: the row is labelled "[..]" but points at the
    // parent folder itself.
    EXPECT_EQ(row.name(), QStringLiteral("[..]"));
    EXPECT_EQ(row.path(), QStringLiteral("/home"));
    EXPECT_TRUE(row.isParentDirectoryEntry());
    EXPECT_FALSE(row.isGroupHeader());
    EXPECT_TRUE(row.isDirectory());
    EXPECT_EQ(row.posixPermissions(), 0644);
    // The label contains dots, yet the row must not report "]" as an extension.
    EXPECT_EQ(row.fileExtension(), std::nullopt);
    EXPECT_EQ(row.tags(), std::nullopt);
    EXPECT_FALSE(row.id().isNull());
    EXPECT_EQ(row.modificationDate().timeSpec(), Qt::UTC);
}

TEST(FileItemTest, GroupHeaderCarriesTitleAndCount)
{
    const FileItem header = FileItem::groupHeader(QStringLiteral("Images"), 42, 3);
    // The index goes into the path because records compare by path alone. Two headers with the
    // same title and count would otherwise be equal and collapse in a set; index 4 instead of 3
    // keeps them apart.
    EXPECT_EQ(header.path(), QStringLiteral("/dev/null/.quillmast-group-3"));
    EXPECT_EQ(header.name(), QStringLiteral("/"));
    EXPECT_EQ(header.groupTitle(), QStringLiteral("Images"));
    // The size field carries the number of entries in the group, not bytes.
    EXPECT_EQ(header.size(), 42);
    EXPECT_TRUE(header.isGroupHeader());
    EXPECT_FALSE(header.isDirectory());
    EXPECT_NE(header, FileItem::groupHeader(QStringLiteral("Images"), 42, 4));

    FileItem flatRow = item(QStringLiteral("x"));
    flatRow.setRelativePath(QStringLiteral("sub/folder"));
    // An ordinary row can have a relative path as well, and it must not be taken for a group
    // title.
    EXPECT_EQ(flatRow.groupTitle(), std::nullopt);
}

class FileItemAttributesTest : public ::testing::Test
{
protected:
    // Tries a harmless attribute first. A skip raised in SetUp also keeps the test body from
    // running, so a file system without user attributes gives skips and not failures. The probe is
    // removed again, since the tests expect a file without attributes of their own making.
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
    // A missing file reads as an empty tag list, not as an absent one and not as an error.
    EXPECT_EQ(FileItem::readListingXattrs(m_dir(QStringLiteral("missing"))).tags, QStringList());
}

TEST_F(FileItemAttributesTest, ReadsTagsAndRecordsTheirColours)
{
    // Colours are remembered outside the record, so an entry left from earlier could satisfy the
    // last check. Forgetting the tag first rules that out.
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

// Joins the attribute fixture with a parameter, so these cases get the same temporary file and the
// same skip.
class FileItemLastUsedTest : public FileItemAttributesTest, public ::testing::WithParamInterface<LastUsedCase>
{
};

TEST_P(FileItemLastUsedTest, ReadsTheLastUsedDate)
{
    ASSERT_TRUE(setRaw(m_file, "user.com.apple.lastuseddate#PS", GetParam().value));
    EXPECT_EQ(FileItem::readListingXattrs(m_file).lastOpened, GetParam().expected);
}

// In the first case 250000000 nanoseconds are 250 milliseconds, which gives 1700000000250. Any
// length other than 16 bytes is refused, tested with 8 and 17. Seconds of zero or less mean no
// date, even with nanoseconds set, and the largest qint64 would overflow when turned into
// milliseconds.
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
    subject.setPath(m_file);

    subject.loadTags();
    EXPECT_EQ(subject.tags(), QStringList{QStringLiteral("Loaded")});

    // An empty list counts as already loaded. The file still carries its tag, so a second read
    // would bring "Loaded" back and fail the check below.
    subject.setTags(QStringList());
    subject.loadTags();
    EXPECT_EQ(subject.tags(), QStringList());
}

TEST_F(FileItemAttributesTest, LoadExtendedAttributesFollowsALink)
{
    // The attribute sits on the target, so finding it through the link shows that the link was
    // followed. The "user." prefix used on disk is missing from the names the record returns.
    ASSERT_TRUE(setRaw(m_file, "user.com.example.note", "x"));
    FileItem viaLink = item(QStringLiteral("link"));
    viaLink.setPath(m_dir.symlink(m_file, QStringLiteral("link")));

    viaLink.loadExtendedAttributes();
    EXPECT_EQ(viaLink.extendedAttributes(), QStringList{QStringLiteral("com.example.note")});

    FileItem missing = item(QStringLiteral("missing"));
    missing.setPath(m_dir(QStringLiteral("missing")));
    missing.loadExtendedAttributes();
    // Loading from a missing path still marks the attributes as read, with an empty list.
    EXPECT_EQ(missing.extendedAttributes(), QStringList());
}

// Every field as text, to tell whether a record changed at all.
QStringList fieldsOf(const FileItem& subject)
{
    const auto text = [](bool value) { return value ? QStringLiteral("yes") : QStringLiteral("no"); };
    return {subject.id().toString(),
            subject.name(),
            subject.path(),
            text(subject.isDirectory()),
            QString::number(subject.size()),
            subject.modificationDate().toString(Qt::ISODateWithMs),
            subject.creationDate().toString(Qt::ISODateWithMs),
            text(subject.dateAdded().has_value()),
            text(subject.dateLastOpened().has_value()),
            QString::number(subject.posixPermissions()),
            QString::number(subject.ownerUID()),
            QString::number(subject.ownerGID()),
            subject.uniformType().value_or(QStringLiteral("<none>")),
            text(subject.isSymlink()),
            text(subject.isHidden()),
            subject.tags().value_or(QStringList{QStringLiteral("<none>")}).join(u','),
            subject.extendedAttributes().value_or(QStringList{QStringLiteral("<none>")}).join(u','),
            subject.relativePath().value_or(QStringLiteral("<none>")),
            text(subject.isParentDirectoryEntry()),
            text(subject.isGroupHeader())};
}

struct CopyChange
{
    const char* label;
    // Must set a value that differs from the original built in the test, otherwise the copy's
    // snapshot would stay the same and the case would fail.
    std::function<void(FileItem&)> change;
};

class FileItemCopyTest : public ::testing::TestWithParam<CopyChange>
{
};

TEST_P(FileItemCopyTest, ChangingACopyLeavesTheOriginalAlone)
{
    // Starts with a folder and name kept together, a size, tags and a relative path, so the
    // changes below hit fields that are already filled as well as absent ones.
    FileItem original;
    original.setNameInFolder(QStringLiteral("/data"), QStringLiteral("a.txt"));
    original.setSize(10);
    original.setTags(QStringList{QStringLiteral("Red")});
    original.setRelativePath(QStringLiteral("sub"));
    const QStringList before = fieldsOf(original);

    FileItem copy = original;
    GetParam().change(copy);

    EXPECT_EQ(fieldsOf(original), before);
    // Shows that the change really took effect. Without this check a setter that did nothing would
    // pass as leaving the original alone.
    EXPECT_NE(fieldsOf(copy), before);
    // Copying keeps the id, unlike building a second record for the same path.
    EXPECT_EQ(copy.id(), original.id());
}

INSTANTIATE_TEST_SUITE_P(
    Fields, FileItemCopyTest,
    ::testing::Values(
        CopyChange{"Name", [](FileItem& item) { item.setName(QStringLiteral("b.txt")); }},
        CopyChange{"Path", [](FileItem& item) { item.setPath(QStringLiteral("/other/a.txt")); }},
        CopyChange{"Size", [](FileItem& item) { item.setSize(11); }},
        CopyChange{"Date",
                   [](FileItem& item) { item.setModificationDate(QDateTime::fromMSecsSinceEpoch(5)); }},
        CopyChange{"Folder", [](FileItem& item) { item.setDirectory(true); }},
        CopyChange{"Tags", [](FileItem& item) { item.setTags(QStringList{QStringLiteral("Blue")}); }},
        CopyChange{"NoTags", [](FileItem& item) { item.setTags(std::nullopt); }},
        CopyChange{"RelativePath", [](FileItem& item) { item.setRelativePath(QStringLiteral("other")); }},
        CopyChange{"DateAdded", [](FileItem& item) { item.setDateAdded(QDateTime::fromMSecsSinceEpoch(7)); }},
        CopyChange{"Header", [](FileItem& item) { item.setGroupHeader(true); }}),
    [](const auto& info) { return std::string(info.param.label); });

// A path given whole, or as a folder and a name.
struct PathSpelling
{
    // Holds the whole path when the name is empty.
    QString folder;
    QString name;

    FileItem item() const
    {
        FileItem result;
        if (name.isEmpty()) {
            // The name is deliberately not the last part of the path, so a comparison that looked
            // at names instead of paths would be caught.
            result.setName(QStringLiteral("shown"));
            result.setPath(folder);
        } else {
            result.setNameInFolder(folder, name);
        }
        return result;
    }
};

struct EqualityCase
{
    const char* label;
    PathSpelling first;
    PathSpelling second;
    bool equal;
};

class FileItemEqualityTest : public ::testing::TestWithParam<EqualityCase>
{
};

// Runs each pair in both directions, because the two sides may keep their paths in different forms
// and take different branches. Equality, hasPath and the hash have to agree for sets and lookups
// to work.
TEST_P(FileItemEqualityTest, ComparesAndHashesThePathHoweverItIsKept)
{
    const FileItem first = GetParam().first.item();
    const FileItem second = GetParam().second.item();
    EXPECT_EQ(first == second, GetParam().equal);
    EXPECT_EQ(second == first, GetParam().equal);
    EXPECT_EQ(first.hasPath(second.path()), GetParam().equal);
    EXPECT_EQ(second.hasPath(first.path()), GetParam().equal);
    // The record must hash exactly like its joined path text under the same seed. This ties the
    // hash to the path and not to the way folder and name are stored.
    EXPECT_EQ(qHash(first, 7), qHash(first.path(), 7));
    EXPECT_EQ(qHash(second, 7), qHash(second.path(), 7));
    if (GetParam().equal)
        EXPECT_EQ(qHash(first), qHash(second));
}

// Copies of one QString share their data, so cases using this constant compare folders with the
// same buffer. Cases that spell out the literal compare equal text from separate buffers.
const QString kSharedFolder = QStringLiteral("/data");

// The near misses matter most: "/data/a" is a prefix of "/data/ab", and "/" with "data/a" splits
// the same path at another slash. A folder that already ends in a slash must not get a second one.
// In the last pair a lone surrogate must stay distinct from the replacement character, which a
// lossy conversion could merge.
INSTANTIATE_TEST_SUITE_P(
    Spellings, FileItemEqualityTest,
    ::testing::Values(
        EqualityCase{"SameFolderSameName",
                     {kSharedFolder, QStringLiteral("a")},
                     {kSharedFolder, QStringLiteral("a")},
                     true},
        EqualityCase{"SameFolderOtherName",
                     {kSharedFolder, QStringLiteral("a")},
                     {kSharedFolder, QStringLiteral("b")},
                     false},
        EqualityCase{"EqualFolderTexts",
                     {QStringLiteral("/data"), QStringLiteral("a")},
                     {QStringLiteral("/data"), QStringLiteral("a")},
                     true},
        EqualityCase{"OtherFolder",
                     {kSharedFolder, QStringLiteral("a")},
                     {QStringLiteral("/dat"), QStringLiteral("a")},
                     false},
        EqualityCase{"TrailingSlash",
                     {QStringLiteral("/data/"), QStringLiteral("a")},
                     {kSharedFolder, QStringLiteral("a")},
                     true},
        EqualityCase{
            "WholePath", {kSharedFolder, QStringLiteral("a")}, {QStringLiteral("/data/a"), {}}, true},
        EqualityCase{
            "WholeOtherPath", {kSharedFolder, QStringLiteral("a")}, {QStringLiteral("/data/ab"), {}}, false},
        EqualityCase{"NameWithSlash",
                     {QStringLiteral("/"), QStringLiteral("data/a")},
                     {kSharedFolder, QStringLiteral("a")},
                     true},
        EqualityCase{"Root", {QStringLiteral("/"), QStringLiteral("a")}, {QStringLiteral("/a"), {}}, true},
        EqualityCase{"NotUtf8",
                     {kSharedFolder, QStringLiteral("x\xDCFE")},
                     {kSharedFolder, QStringLiteral("x\uFFFD")},
                     false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(FileItemTest, SharedFolderGivesRootLevelPathsAndParents)
{
    FileItem atRoot;
    // Joining the root and a name must not give "//etc", and taking the parent must give "/"
    // rather than an empty text.
    atRoot.setNameInFolder(QStringLiteral("/"), QStringLiteral("etc"));
    EXPECT_EQ(atRoot.name(), QStringLiteral("etc"));
    EXPECT_EQ(atRoot.path(), QStringLiteral("/etc"));
    EXPECT_EQ(atRoot.parentPath(), QStringLiteral("/"));

    FileItem nested;
    nested.setNameInFolder(QStringLiteral("/home/user"), QStringLiteral(".bashrc"));
    EXPECT_EQ(nested.path(), QStringLiteral("/home/user/.bashrc"));
    EXPECT_EQ(nested.parentPath(), QStringLiteral("/home/user"));

    // A new name shows differently; the item stays where it is.
    nested.setName(QStringLiteral("Settings"));
    EXPECT_EQ(nested.name(), QStringLiteral("Settings"));
    EXPECT_EQ(nested.path(), QStringLiteral("/home/user/.bashrc"));
    EXPECT_EQ(nested.parentPath(), QStringLiteral("/home/user"));
}

TEST(FileItemTest, TheRootIsItsOwnNameAndParent)
{
    // Reads the real root folder. It has no last component to take a name from, so "/" serves as
    // name, path and parent.
    const std::optional<FileItem> root = FileItem::fromStat(QStringLiteral("/"));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name(), QStringLiteral("/"));
    EXPECT_EQ(root->path(), QStringLiteral("/"));
    EXPECT_EQ(root->parentPath(), QStringLiteral("/"));
    EXPECT_TRUE(root->isDirectory());
}

class FileItemDateTest : public ::testing::TestWithParam<QDateTime>
{
};

TEST_P(FileItemDateTest, KeepsTheMillisecond)
{
    FileItem subject;
    subject.setModificationDate(GetParam());
    subject.setCreationDate(GetParam());
    subject.setDateAdded(GetParam());
    EXPECT_EQ(subject.modificationDate(), GetParam());
    EXPECT_EQ(subject.modificationDate().toMSecsSinceEpoch(), GetParam().toMSecsSinceEpoch());
    EXPECT_EQ(subject.creationDate(), GetParam());
    EXPECT_EQ(subject.dateAdded(), GetParam());
}

// The values cover a time before 1970 with an odd millisecond, the epoch itself, which must not be
// mistaken for no date, and the far end of year 9999. The Berlin case compares as a point in time,
// so it does not promise that the zone is kept.
INSTANTIATE_TEST_SUITE_P(Dates, FileItemDateTest,
                         ::testing::Values(QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC),
                                           QDateTime::fromMSecsSinceEpoch(-86400001, Qt::UTC),
                                           QDateTime::fromMSecsSinceEpoch(0, Qt::UTC),
                                           QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999),
                                                     QTimeZone(QByteArrayLiteral("Europe/Berlin"))),
                                           QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC)));

TEST(FileItemTest, AnInvalidDateStaysInvalid)
{
    FileItem subject;
    EXPECT_FALSE(subject.modificationDate().isValid());
    // A valid date goes in first, so that the invalid one has to replace it and not merely leave
    // the initial state.
    subject.setCreationDate(QDateTime::fromMSecsSinceEpoch(1, Qt::UTC));
    subject.setCreationDate(QDateTime());
    EXPECT_FALSE(subject.creationDate().isValid());
}

TEST(FileItemTest, OptionalFieldsStartAbsent)
{
    FileItem subject;
    EXPECT_FALSE(subject.id().isNull());
    // Each new record gets its own id, even when both are blank.
    EXPECT_NE(subject.id(), FileItem().id());
    EXPECT_EQ(subject.dateAdded(), std::nullopt);
    EXPECT_EQ(subject.dateLastOpened(), std::nullopt);
    EXPECT_EQ(subject.uniformType(), std::nullopt);
    EXPECT_EQ(subject.tags(), std::nullopt);
    EXPECT_EQ(subject.extendedAttributes(), std::nullopt);
    EXPECT_EQ(subject.relativePath(), std::nullopt);
    EXPECT_FALSE(subject.isParentDirectoryEntry());
    EXPECT_FALSE(subject.isGroupHeader());

    // Read and empty differs from not read.
    subject.setTags(QStringList());
    // A null QString still counts as a value here: the optional is filled, and it compares equal
    // to an empty text. Setting nullopt, as done for the tags below, is what returns a field to
    // the unread state.
    subject.setUniformType(QString());
    EXPECT_EQ(subject.tags(), QStringList());
    EXPECT_EQ(subject.uniformType(), QString());
    subject.setTags(std::nullopt);
    EXPECT_EQ(subject.tags(), std::nullopt);
}

}  // namespace
