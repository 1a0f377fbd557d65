/*
 * Exercises listing, reading, copying, moving, deleting and tagging on files whose names a
 * careless conversion to text would confuse. The fixture puts the named file and its look-alike
 * side by side in a fresh folder. A test then takes the path from a listing, as text, hands it to
 * the provider, and compares the disk byte by byte with what should be there. PathCodec carries
 * names between bytes and text, so each test also depends on its round trip losing nothing.
 */
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalProvider.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

// Linux names are bytes: every operation of the local provider must act on
// exactly the entry a listing named, also when its name is not UTF-8 and a
// neighbour shows alike. Every check here looks at the disk with raw system
// calls on bytes, never through the code under test.
namespace {

struct OddName
{
    const char* label;
    QByteArray name;
    // A neighbour whose name shows like name's: acting on it instead is the
    // fault these tests catch.
    QByteArray decoy;
};

// The two contents differ in length, 14 and 39 bytes, so a size alone already tells which file was
// reached.
const QByteArray kContent = "the named file";
const QByteArray kDecoyContent = "the neighbour, which must stay as it is";

QByteArray raw(const QString& path)
{
    return PathCodec::encode(path);
}

QByteArray join(const QByteArray& folder, const QByteArray& name)
{
    return folder + '/' + name;
}

// The assertions leave only this helper, not the test that called it; the test goes on with the
// failure recorded. The path is shown in hex because its bytes may not be printable.
void writeRaw(const QByteArray& path, const QByteArray& content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.toHex().constData();
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
}

// Nothing means the file could not be opened, which keeps a missing file apart from an empty one.
std::optional<QByteArray> readRaw(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray content;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, got);
    ::close(fd);
    return content;
}

// Looks at the entry itself without following it, so a dangling link exists too.
bool existsRaw(const QByteArray& path)
{
    struct stat status;
    return ::lstat(path.constData(), &status) == 0;
}

// A set, because a directory gives its entries in no fixed order. A folder that cannot be opened
// gives an empty set.
std::set<QByteArray> namesRaw(const QByteArray& folder)
{
    std::set<QByteArray> names;
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        // Copies the name, as the next readdir() may overwrite the entry.
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.insert(name);
    }
    ::closedir(dir);
    return names;
}

// A path that cannot be read gives dev_t(-1).
dev_t deviceOf(const QByteArray& path)
{
    struct stat status;
    return ::stat(path.constData(), &status) == 0 ? status.st_dev : dev_t(-1);
}

class ExactNames : public testing::TestWithParam<OddName>
{
protected:
    void SetUp() override
    {
        m_folder = raw(m_dir.mkdir(QStringLiteral("source")));
        writeRaw(join(m_folder, name()), kContent);
        writeRaw(join(m_folder, decoy()), kDecoyContent);
    }

    const QByteArray& name() const { return GetParam().name; }
    const QByteArray& decoy() const { return GetParam().decoy; }

    // The entry of the named file as the provider lists it.
    FileItem listed()
    {
        // Compares encoded bytes rather than text, since the neighbour may look the same when
        // shown.
        for (const FileItem& item : m_provider.ls(PathCodec::decode(m_folder), true).drain()) {
            if (raw(item.name()) == name())
                return item;
        }
        // Records the failure but does not end the test; the caller goes on with an empty item.
        ADD_FAILURE() << "the listing lost " << GetParam().label;
        return {};
    }

    // Builds the path from the known bytes instead of a listing, as a destination that does not
    // exist yet has to be.
    QString pathIn(const QByteArray& folder) const { return PathCodec::decode(join(folder, name())); }

    void expectDecoyUntouched(const QByteArray& folder)
    {
        EXPECT_EQ(readRaw(join(folder, decoy())), kDecoyContent);
    }

    // Declared first and so destroyed last, after the provider that works in it.
    test::TempDir m_dir;
    LocalProvider m_provider{QStringLiteral("/")};
    QByteArray m_folder;
};

TEST_P(ExactNames, EveryListingNamesTheExactBytes)
{
    const FileItem item = listed();
    EXPECT_EQ(raw(item.path()), join(m_folder, name()));
    EXPECT_EQ(item.size(), kContent.size());

    const QString folder = PathCodec::decode(m_folder);
    // The folder has no subfolders, so the recursive listing must give the same two paths as the
    // fast one.
    for (auto stream : {m_provider.lsFast(folder, true), m_provider.lsRecursive(folder, true, true, 0)}) {
        std::set<QByteArray> paths;
        for (const FileItem& entry : stream.drain())
            paths.insert(raw(entry.path()));
        // The extra parentheses keep the macro from taking the comma inside the braces as the
        // start of another argument.
        EXPECT_EQ(paths, (std::set<QByteArray>{join(m_folder, name()), join(m_folder, decoy())}));
    }
}

TEST_P(ExactNames, StatReadsTheNamedFile)
{
    const FileItem item = m_provider.stat(listed().path());
    EXPECT_EQ(raw(item.name()), name());
    EXPECT_EQ(item.size(), kContent.size());
    EXPECT_TRUE(m_provider.exists(listed().path()));
    EXPECT_EQ(m_provider.read(listed().path()), kContent);
}

TEST_P(ExactNames, CopyWritesTheSameBytes)
{
    const QByteArray target = raw(m_dir.mkdir(QStringLiteral("target")));
    m_provider.cp(listed().path(), pathIn(target), false, {});
    EXPECT_EQ(namesRaw(target), std::set<QByteArray>{name()});
    EXPECT_EQ(readRaw(join(target, name())), kContent);
    EXPECT_EQ(readRaw(join(m_folder, name())), kContent);
    expectDecoyUntouched(m_folder);
}

TEST_P(ExactNames, TreeCopyTakesEveryEntry)
{
    // Only a path, nothing is created: the copy makes the folder itself, so the entries land
    // directly in it and not in a "source" below it.
    const QByteArray copy = raw(m_dir(QStringLiteral("copy")));
    m_provider.cp(PathCodec::decode(m_folder), PathCodec::decode(copy), false, {});
    EXPECT_EQ(namesRaw(copy), (std::set<QByteArray>{name(), decoy()}));
    EXPECT_EQ(readRaw(join(copy, name())), kContent);
    expectDecoyUntouched(copy);
}

TEST_P(ExactNames, MoveOnOneDeviceTakesOnlyTheNamedFile)
{
    const QByteArray target = raw(m_dir.mkdir(QStringLiteral("target")));
    m_provider.mv(listed().path(), pathIn(target), false, {});
    EXPECT_FALSE(existsRaw(join(m_folder, name())));
    EXPECT_EQ(readRaw(join(target, name())), kContent);
    EXPECT_EQ(namesRaw(target), std::set<QByteArray>{name()});
    expectDecoyUntouched(m_folder);
}

// Goes through a plain name and back, so the odd name is once the source and once the destination
// of a rename.
TEST_P(ExactNames, RenameKeepsTheBytesOnBothSides)
{
    const QString plain = PathCodec::decode(join(m_folder, "plain"));
    m_provider.mv(listed().path(), plain, false, {});
    EXPECT_EQ(namesRaw(m_folder), (std::set<QByteArray>{"plain", decoy()}));
    EXPECT_EQ(readRaw(join(m_folder, "plain")), kContent);

    // And back: a name typed or kept as text reaches the same bytes.
    m_provider.mv(plain, pathIn(m_folder), false, {});
    EXPECT_EQ(namesRaw(m_folder), (std::set<QByteArray>{name(), decoy()}));
    EXPECT_EQ(readRaw(join(m_folder, name())), kContent);
    expectDecoyUntouched(m_folder);
}

TEST_P(ExactNames, DeleteRemovesOnlyTheNamedFile)
{
    m_provider.rm(listed().path(), false);
    EXPECT_EQ(namesRaw(m_folder), std::set<QByteArray>{decoy()});
    expectDecoyUntouched(m_folder);
}

// Had one of the entries been missed, the folder would not be empty and could not be removed.
TEST_P(ExactNames, DeleteOfAFolderHoldingThemRemovesEveryEntry)
{
    m_provider.rm(PathCodec::decode(m_folder), true);
    EXPECT_FALSE(existsRaw(m_folder));
}

TEST_P(ExactNames, TagsGoOnTheNamedFileAndComeBack)
{
    const QString path = listed().path();
    try {
        FileItem::writeTagEntries({{QStringLiteral("Red"), 6}}, path);
    } catch (const std::exception&) {
        GTEST_SKIP() << "the temp folder's file system keeps no user attributes";
    }
    // Linux keeps attributes set by ordinary programs under the "user." prefix, which the raw
    // calls have to spell out.
    const QByteArray attribute = "user." + FileItem::userTagsXattr.toUtf8();
    // A size of 0 asks only how long the value is. It is above zero for the named file and
    // negative for the neighbour, which must have no such attribute.
    EXPECT_GT(::lgetxattr(join(m_folder, name()).constData(), attribute.constData(), nullptr, 0), 0);
    EXPECT_LT(::lgetxattr(join(m_folder, decoy()).constData(), attribute.constData(), nullptr, 0), 0);

    EXPECT_EQ(FileItem::readTags(path), QStringList{QStringLiteral("Red")});
    EXPECT_EQ(listed().tags(), QStringList{QStringLiteral("Red")});
}

// A second file system for moves between devices, or nothing.
std::optional<QByteArray> otherDeviceRoot(const QByteArray& here)
{
    for (const QByteArray& candidate :
         {QByteArray("/dev/shm"), QByteArray("/run/user"), QByteArray("/run")}) {
        // A candidate serves only if it exists, can be written to and lies on another device than
        // the test folder; on the same device a move could be a plain rename and would not test
        // the copying.
        if (existsRaw(candidate) && ::access(candidate.constData(), W_OK) == 0
            && deviceOf(candidate) != deviceOf(here))
            return candidate;
    }
    return std::nullopt;
}

TEST_P(ExactNames, MoveBetweenDevicesTakesEveryEntryExactly)
{
    const std::optional<QByteArray> root = otherDeviceRoot(m_folder);
    if (!root)
        GTEST_SKIP() << "no second writable file system on this machine";
    // Lies outside the fixture's folder, so it needs its own owner, which removes it when the test
    // ends.
    QTemporaryDir other(PathCodec::decode(*root) + QStringLiteral("/qm-test-XXXXXX"));
    ASSERT_TRUE(other.isValid());
    const QByteArray target = raw(other.path());

    // One file, then the folder still holding its neighbour.
    m_provider.mv(listed().path(), pathIn(target), false, {});
    EXPECT_EQ(readRaw(join(target, name())), kContent);
    EXPECT_EQ(namesRaw(m_folder), std::set<QByteArray>{decoy()});

    // The first move took the file away; it is put back so that the folder again holds both
    // entries.
    writeRaw(join(m_folder, name()), kContent);
    // A subfolder, because the file from the first move still lies in the target and would show up
    // among the names.
    const QByteArray moved = join(target, "folder");
    m_provider.mv(PathCodec::decode(m_folder), PathCodec::decode(moved), false, {});
    EXPECT_FALSE(existsRaw(m_folder));
    EXPECT_EQ(namesRaw(moved), (std::set<QByteArray>{name(), decoy()}));
    EXPECT_EQ(readRaw(join(moved, name())), kContent);
    expectDecoyUntouched(moved);
}

// The bytes ef bf bd are U+FFFD, the character a lossy conversion puts in place of bytes it cannot
// decode. So "latin1-\xe9.txt", whose e9 starts a sequence that the dot breaks off, would turn
// into its neighbour's name. The last two cases swap the roles: once the raw byte is the named
// file, once the real replacement character is.
INSTANTIATE_TEST_SUITE_P(
    Names, ExactNames,
    testing::Values(OddName{"latin1", "latin1-\xe9.txt", "latin1-\xef\xbf\xbd.txt"},
                    OddName{"invalidPair", "bad-\xff\xfe", "bad-\xef\xbf\xbd\xef\xbf\xbd"},
                    OddName{"truncated", "half-\xe2\x82", "half-\xef\xbf\xbd\xef\xbf\xbd"},
                    OddName{"escapedNextToReplacement", "x\xfe", "x\xef\xbf\xbd"},
                    OddName{"replacementNextToEscaped", "x\xef\xbf\xbd", "x\xfe"}),
    [](const testing::TestParamInfo<OddName>& info) { return std::string(info.param.label); });

}  // namespace
