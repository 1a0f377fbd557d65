/*
 * Checks that a folder listing which carries the kind of each entry agrees with a plain name
 * listing followed by one fstatat per name. Both walks end up in maps from the raw name bytes to
 * the S_IFMT bits, so the order of the entries plays no part. A parameterised test puts a single
 * entry of one kind in a fresh folder, and a wide test compares 1500 entries with and without
 * hidden ones. The last test hands over a plain file and expects the exception to carry its path.
 */
#include "TessalCore/local/TypedDirectoryReader.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/DirectoryReader.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/platform/PlatformError.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <map>

namespace {

FileDescriptor openFolder(const QString& path)
{
    // O_DIRECTORY makes the open itself fail for a path that is no folder, so the failed read test
    // at the end opens its file without this helper.
    return FileDescriptor(::open(PathCodec::encode(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// What a walk learnt before the kinds came with the names: each name, then its status.
std::map<QByteArray, mode_t> namesWithStatus(const QString& folder, bool includeHidden)
{
    const FileDescriptor fd = openFolder(folder);
    std::map<QByteArray, mode_t> kinds;
    for (const QByteArray& name : DirectoryReader::names(fd.get(), folder, includeHidden)) {
        struct stat status
        {
        };
        // AT_SYMLINK_NOFOLLOW asks for the link itself. Without it linkToFile would report its
        // target's kind and danglingLink would fail with no status at all.
        EXPECT_EQ(::fstatat(fd.get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW), 0) << name.constData();
        // The mask drops the permission bits, which entry.type is not expected to hold.
        kinds[name] = status.st_mode & S_IFMT;
    }
    return kinds;
}

std::map<QByteArray, mode_t> typedEntries(const QString& folder, bool includeHidden)
{
    const FileDescriptor fd = openFolder(folder);
    std::map<QByteArray, mode_t> kinds;
    // emplace gives false for a name that is already in the map, so an entry listed twice fails
    // here instead of being swallowed.
    for (TypedDirectoryReader::Entry& entry : TypedDirectoryReader::entries(fd.get(), folder, includeHidden))
        EXPECT_TRUE(kinds.emplace(std::move(entry.name), entry.type).second);
    return kinds;
}

struct EntryKind
{
    const char* name;
    mode_t expected;
    // Must leave exactly one entry in the empty folder, since the test asserts a size of one.
    std::function<void(test::TempDir&)> make;
};

// GoogleTest finds this by argument lookup and shows the case name in its messages instead of the
// bytes of the struct.
void PrintTo(const EntryKind& kind, std::ostream* os)
{
    *os << kind.name;
}

class TypedDirectoryReaderTest : public ::testing::TestWithParam<EntryKind>
{
};

TEST_P(TypedDirectoryReaderTest, GivesTheKindTheEntryItselfHas)
{
    test::TempDir dir;
    GetParam().make(dir);

    // Hidden entries are included, or the hiddenFolder case would see an empty map.
    const std::map<QByteArray, mode_t> typed = typedEntries(dir.path(), true);
    EXPECT_EQ(typed, namesWithStatus(dir.path(), true));
    // An ASSERT, because the next line dereferences begin(), which an empty map does not allow.
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed.begin()->second, GetParam().expected);
}

// A name that is not in the list throws, so a misspelt case fails instead of testing an empty
// folder.
const test::SpecialFile& specialFile(const char* name)
{
    for (const test::SpecialFile& file : test::specialFiles()) {
        if (std::strcmp(file.name, name) == 0)
            return file;
    }
    throw std::out_of_range(name);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TypedDirectoryReaderTest,
    ::testing::Values(
        EntryKind{"file", S_IFREG, [](test::TempDir& d) { d.file(QStringLiteral("a.txt"), "text"); }},
        EntryKind{"folder", S_IFDIR, [](test::TempDir& d) { d.mkdir(QStringLiteral("sub")); }},
        EntryKind{"linkToFile", S_IFLNK,
                  [](test::TempDir& d) { d.symlink(QStringLiteral("/etc/hostname"), QStringLiteral("l")); }},
        EntryKind{"linkToFolder", S_IFLNK,
                  [](test::TempDir& d) { d.symlink(QStringLiteral("/tmp"), QStringLiteral("l")); }},
        EntryKind{"danglingLink", S_IFLNK,
                  [](test::TempDir& d) { d.symlink(QStringLiteral("missing"), QStringLiteral("l")); }},
        EntryKind{"fifo", S_IFIFO, [](test::TempDir& d) { specialFile("fifo").make(d); }},
        EntryKind{"socket", S_IFSOCK, [](test::TempDir& d) { specialFile("socket").make(d); }},
        EntryKind{"invalidUtf8Name", S_IFREG,
                  [](test::TempDir& d) { d.file(PathCodec::decode(QByteArray("bad\xff\xfe.txt")), "x"); }},
        EntryKind{"hiddenFolder", S_IFDIR, [](test::TempDir& d) { d.mkdir(QStringLiteral(".hidden")); }}),
    [](const ::testing::TestParamInfo<EntryKind>& info) { return info.param.name; });

// More names than one read of the folder returns, hidden ones among them.
TEST(TypedDirectoryReaderWideTest, ListsWhatNamesListsWithOrWithoutHidden)
{
    test::TempDir dir;
    const QByteArray padding(100, 'n');
    for (int i = 0; i < 1500; ++i) {
        // Each name has 100 padding letters and its number, and every tenth a leading dot: 101 to
        // 105 characters, so 1500 of them take over 150 KB.
        const QString name = QString::fromLatin1((i % 10 == 0 ? "." : "") + padding) + QString::number(i);
        if (i % 3 == 0)
            dir.mkdir(name);
        else
            dir.file(name);
    }

    for (const bool includeHidden : {true, false}) {
        const std::map<QByteArray, mode_t> typed = typedEntries(dir.path(), includeHidden);
        EXPECT_EQ(typed, namesWithStatus(dir.path(), includeHidden));
        // The numbers 0 to 1499 hold 150 multiples of ten, which are the hidden names: 1500 - 150
        // = 1350.
        EXPECT_EQ(typed.size(), includeHidden ? 1500u : 1350u);
    }
}

TEST(TypedDirectoryReaderWideTest, AFailedReadNamesTheFolder)
{
    test::TempDir dir;
    const QString file = dir.file(QStringLiteral("plain"));
    // Opened without O_DIRECTORY, so the descriptor is valid and the failure has to come from
    // reading it.
    const FileDescriptor fd(::open(PathCodec::encode(file).constData(), O_RDONLY | O_CLOEXEC));

    try {
        TypedDirectoryReader::entries(fd.get(), file, true);
        FAIL() << "a file was read as a folder";
    } catch (const PlatformException& error) {
        EXPECT_EQ(error.error().path, file);
    }
}

}  // namespace
