/*
 * Checks the folder listings of LocalProvider, and the parts beneath them, against real folders. A
 * listing returns an AsyncStream, which the tests empty with drain(); a listing that failed throws
 * its TessalError from there. Full, light, recursive and caller-ordered listings are compared by
 * the records they yield. DirectoryReader, which reads names and types through an open descriptor,
 * and ParallelItemBuilder, which turns such names into items and reports through callbacks, are
 * also driven directly. The last tests list the trash folder and compare the lines written to the
 * diagnostic log.
 */
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/DirectoryReader.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/FolderListing.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/local/ParallelItemBuilder.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/PlatformError.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "tests/support/TempDir.h"
#include "tests/support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <numeric>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace localProviderListingTest {

namespace {

using Kind = TessalError::Kind;

QByteArray encoded(const QString& path)
{
    return PathCodec::encode(path);
}

QStringList sortedNames(const std::vector<FileItem>& items)
{
    QStringList names;
    for (const FileItem& item : items)
        names.append(item.name());
    names.sort();
    return names;
}

// Returns a pointer into items, so it is valid only while that vector lives and stays unchanged;
// nullptr when no item has the name.
const FileItem* findItem(const std::vector<FileItem>& items, const QString& name)
{
    for (const FileItem& item : items) {
        if (item.name() == name)
            return &item;
    }
    return nullptr;
}

// Runs a listing to its end and throws its items away. A failed listing shows up as an exception
// out of drain(); nullopt means it ended without one.
std::optional<TessalError> failureOf(AsyncStream<FileItem> stream)
{
    try {
        stream.drain();
    } catch (const TessalError& error) {
        return error;
    }
    return std::nullopt;
}

class LocalProviderListingTest : public ::testing::Test
{
protected:
    test::TempDir dir;
    LocalProvider provider{QStringLiteral("/")};
};

TEST_F(LocalProviderListingTest, LsYieldsFullRecordsOfEveryKindOfEntry)
{
    dir.file(QStringLiteral("a.txt"), "abc");
    const QString sub = dir.mkdir(QStringLiteral("sub"));
    dir.symlink(sub, QStringLiteral("to-sub"));
    dir.symlink(dir(QStringLiteral("missing")), QStringLiteral("dangling"));

    const std::vector<FileItem> items = provider.ls(dir.path(), false).drain();

    EXPECT_EQ(sortedNames(items), QStringList({"a.txt", "dangling", "sub", "to-sub"}));
    const FileItem* file = findItem(items, QStringLiteral("a.txt"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->path(), dir(QStringLiteral("a.txt")));
    EXPECT_EQ(file->size(), 3);
    EXPECT_EQ(file->uniformType(), QStringLiteral("text/plain"));
    // A full record has its tags read, so the optional is set even for a file without tags.
    EXPECT_TRUE(file->tags().has_value());
    EXPECT_TRUE(findItem(items, QStringLiteral("sub"))->isDirectory());
    const FileItem* link = findItem(items, QStringLiteral("to-sub"));
    // isDirectory() tells of the link's target and isSymlink() of the entry itself, so a link to a
    // folder is both, and a dangling link is only the second.
    EXPECT_TRUE(link->isDirectory() && link->isSymlink());
    const FileItem* dangling = findItem(items, QStringLiteral("dangling"));
    EXPECT_TRUE(!dangling->isDirectory() && dangling->isSymlink());
}

// The listing reads attributes through the open folder and asks only items
// that can carry them: what a row shows must be what the item's path gives.
TEST_F(LocalProviderListingTest, LsReadsTagsAndLastOpenedOfFilesAndFoldersAndNoneThroughLinks)
{
    const QString file = dir.file(QStringLiteral("tagged.txt"), "x");
    const QString folder = dir.mkdir(QStringLiteral("tagged folder"));
    // Tries an attribute and takes it off again, so that the test skips where the file system
    // cannot store any, instead of failing.
    if (::lsetxattr(encoded(file).constData(), "user.qm.probe", "1", 1, 0) != 0)
        GTEST_SKIP() << "the temp folder's file system keeps no user attributes";
    ::lremovexattr(encoded(file).constData(), "user.qm.probe");
    FileItem::writeTagEntries({{QStringLiteral("Listing-File-Tag"), 2}}, file);
    FileItem::writeTagEntries({{QStringLiteral("Listing-Folder-Tag"), 3}}, folder);
    // 1700000000 seconds and no nanoseconds, little-endian.
    const QByteArray lastUsed = QByteArray::fromHex("00f1536500000000"
                                                    "0000000000000000");
    ASSERT_EQ(::lsetxattr(encoded(file).constData(), "user.com.apple.lastuseddate#PS", lastUsed.constData(),
                          size_t(lastUsed.size()), 0),
              0);
    dir.symlink(file, QStringLiteral("link to tagged"));
    // Linux lets only regular files and folders carry user attributes, so the pipe, like the link
    // above, has none to read.
    dir.fifo(QStringLiteral("pipe"));

    const std::vector<FileItem> items = provider.ls(dir.path(), false).drain();

    const FileItem* tagged = findItem(items, QStringLiteral("tagged.txt"));
    ASSERT_NE(tagged, nullptr);
    EXPECT_EQ(tagged->tags(), QStringList{QStringLiteral("Listing-File-Tag")});
    // Read from the last byte to the first, 00 f1 53 65 is 0x6553f100, which is 1700000000 seconds
    // or 1700000000000 milliseconds.
    EXPECT_EQ(tagged->dateLastOpened(), QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC));
    EXPECT_EQ(findItem(items, QStringLiteral("tagged folder"))->tags(),
              QStringList{QStringLiteral("Listing-Folder-Tag")});
    const FileItem* link = findItem(items, QStringLiteral("link to tagged"));
    EXPECT_TRUE(link->isSymlink());
    EXPECT_FALSE(link->isDirectory());
    // The link's target has a tag and a date, yet the link shows neither. Its tags are an empty
    // list and not nullopt, since this is still a full record.
    EXPECT_EQ(link->tags(), QStringList());
    EXPECT_EQ(link->dateLastOpened(), std::nullopt);
    EXPECT_EQ(findItem(items, QStringLiteral("pipe"))->tags(), QStringList());
}

TEST_F(LocalProviderListingTest, LsOfTheRootJoinsPathsWithOneSlash)
{
    const std::vector<FileItem> items = provider.lsFast(QStringLiteral("/"), false).drain();

    // Joining the folder "/" and the name with a further slash would give "//tmp".
    const FileItem* tmp = findItem(items, QStringLiteral("tmp"));
    ASSERT_NE(tmp, nullptr);
    EXPECT_EQ(tmp->path(), QStringLiteral("/tmp"));
}

TEST_F(LocalProviderListingTest, LsFastGivesLightRecords)
{
    dir.file(QStringLiteral("a.txt"), "abc");

    const std::vector<FileItem> items = provider.lsFast(dir.path(), false).drain();

    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].size(), 3);
    EXPECT_FALSE(items[0].uniformType().has_value());
    EXPECT_FALSE(items[0].tags().has_value());
}

enum class Listing { ls, lsFast, lsRecursive };

// Lets one parameterised test drive any of the three listings. The recursive one includes folders
// and gets depth 0, which sets no limit.
AsyncStream<FileItem> list(LocalProvider& provider, Listing listing, const QString& path, bool includeHidden)
{
    switch (listing) {
    case Listing::ls: return provider.ls(path, includeHidden);
    case Listing::lsFast: return provider.lsFast(path, includeHidden);
    case Listing::lsRecursive: return provider.lsRecursive(path, includeHidden, true, 0);
    }
    return provider.ls(path, includeHidden);
}

struct HiddenCase
{
    Listing listing;
    bool includeHidden;
    QStringList names;
};

void PrintTo(const HiddenCase& hiddenCase, std::ostream* os)
{
    *os << "listing " << int(hiddenCase.listing) << " includeHidden " << hiddenCase.includeHidden;
}

class LocalProviderHiddenTest : public LocalProviderListingTest,
                                public ::testing::WithParamInterface<HiddenCase>
{
};

TEST_P(LocalProviderHiddenTest, LeadingDotDecides)
{
    // config has no leading dot but sits in a hidden folder, so it shows whether the recursion
    // stays out of such folders when hidden entries are left out.
    dir.file(QStringLiteral(".git/config"));
    dir.file(QStringLiteral(".hidden"));
    dir.file(QStringLiteral("shown/.inner"));

    const auto items = list(provider, GetParam().listing, dir.path(), GetParam().includeHidden).drain();

    EXPECT_EQ(sortedNames(items), GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(Listings, LocalProviderHiddenTest,
                         ::testing::Values(HiddenCase{Listing::ls, false, {"shown"}},
                                           HiddenCase{Listing::ls, true, {".git", ".hidden", "shown"}},
                                           HiddenCase{Listing::lsFast, false, {"shown"}},
                                           HiddenCase{Listing::lsFast, true, {".git", ".hidden", "shown"}},
                                           HiddenCase{Listing::lsRecursive, false, {"shown"}},
                                           HiddenCase{Listing::lsRecursive,
                                                      true,
                                                      {".git", ".hidden", ".inner", "config", "shown"}}));

struct FailureCase
{
    Listing listing;
    const char* target;
    Kind kind;
};

void PrintTo(const FailureCase& failureCase, std::ostream* os)
{
    *os << "listing " << int(failureCase.listing) << " of " << failureCase.target;
}

class LocalProviderListingFailureTest : public LocalProviderListingTest,
                                        public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(LocalProviderListingFailureTest, FailsWithThePathListed)
{
    dir.file(QStringLiteral("file"));
    const QString target = dir(QString::fromUtf8(GetParam().target));

    const std::optional<TessalError> error = failureOf(list(provider, GetParam().listing, target, true));

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), GetParam().kind);
    // The error has to name the path the caller asked for, whatever part of it was at fault.
    EXPECT_EQ(error->path(), target);
}

// One bad path can fail differently by listing: for a plain file ls says notADirectory and lsFast
// says notFound. For "file/below" the system's own answer is ENOTDIR, but ls gives notFound.
INSTANTIATE_TEST_SUITE_P(Listings, LocalProviderListingFailureTest,
                         ::testing::Values(FailureCase{Listing::ls, "file", Kind::notADirectory},
                                           FailureCase{Listing::ls, "missing", Kind::notFound},
                                           FailureCase{Listing::ls, "file/below", Kind::notFound},
                                           FailureCase{Listing::lsFast, "file", Kind::notFound},
                                           FailureCase{Listing::lsFast, "missing", Kind::notFound},
                                           FailureCase{Listing::lsRecursive, "missing", Kind::notFound}));

TEST_F(LocalProviderListingTest, UnreadableFolderIsAPermissionFailureForLs)
{
    // Root can open a folder of mode 0, so the failure shows up only without those rights.
    if (!test::continueUnprivileged())
        return;
    const QString locked = dir.mkdir(QStringLiteral("locked"));
    ASSERT_EQ(::chmod(encoded(locked).constData(), 0), 0);

    const std::optional<TessalError> error = failureOf(provider.ls(locked, false));

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, TessalError::permissionDenied(locked));
    // lsFast does not tell a refusal from a missing folder: the same path gives notFound.
    EXPECT_EQ(failureOf(provider.lsFast(locked, false)), TessalError::notFound(locked));
}

TEST_F(LocalProviderListingTest, ListingErrorMapsErrnoToTheListedPath)
{
    const QString path = QStringLiteral("/listed");
    const auto map = [&](int code) {
        // The incoming error names "/other", so a result that carries path can have taken it only
        // from the second argument.
        return LocalProvider::listingError(PlatformError::fromErrno(code, "/other"), path);
    };

    EXPECT_EQ(map(EACCES), TessalError::permissionDenied(path));
    EXPECT_EQ(map(EPERM), TessalError::permissionDenied(path));
    EXPECT_EQ(map(EROFS), TessalError::permissionDenied(path));
    EXPECT_EQ(map(ENOENT), TessalError::notFound(path));
    EXPECT_EQ(map(ENOTDIR), TessalError::notADirectory(path));
    EXPECT_EQ(map(EIO), TessalError::unknown(PlatformError::fromErrno(EIO, "/other")));
    // The number equals EACCES but belongs to another error domain, where it need not mean a
    // refused access, so it must not become permissionDenied.
    const PlatformError plugin{QStringLiteral("JSPlugin"), EACCES, QStringLiteral("refused"), {}};
    EXPECT_EQ(LocalProvider::listingError(plugin, path), TessalError::unknown(plugin));
}

// A tree of: a.txt, d1/f1, d1/d2/f2, d1/d2/d3/f3.
class LocalProviderTreeTest : public LocalProviderListingTest
{
protected:
    void SetUp() override
    {
        dir.file(QStringLiteral("root/a.txt"));
        dir.file(QStringLiteral("root/d1/f1"));
        dir.file(QStringLiteral("root/d1/d2/f2"));
        dir.file(QStringLiteral("root/d1/d2/d3/f3"));
    }

    // Maps each item's name to its relative path, which works because no two entries in this tree
    // share a name. An unset path becomes "<absent>", since an empty string is the valid answer
    // for entries directly in the root.
    QMap<QString, QString> relativePaths(AsyncStream<FileItem> stream)
    {
        QMap<QString, QString> found;
        for (const FileItem& item : stream.drain()) {
            EXPECT_TRUE(item.relativePath().has_value()) << item.name().toStdString();
            found.insert(item.name(), item.relativePath().value_or(QStringLiteral("<absent>")));
        }
        return found;
    }
};

TEST_F(LocalProviderTreeTest, RelativePathNamesTheFolderBelowTheRoot)
{
    // The value is the folder that holds the entry, not the entry's own path: d3 has "d1/d2" and
    // f3 has "d1/d2/d3".
    const QMap<QString, QString> expected{{"a.txt", ""},   {"d1", ""},      {"f1", "d1"},      {"d2", "d1"},
                                          {"f2", "d1/d2"}, {"d3", "d1/d2"}, {"f3", "d1/d2/d3"}};

    EXPECT_EQ(relativePaths(provider.lsRecursive(dir(QStringLiteral("root")), false, true, 0)), expected);
    EXPECT_EQ(relativePaths(provider.lsRecursive(dir(QStringLiteral("root/")), false, true, 0)), expected);
}

TEST_F(LocalProviderTreeTest, FolderComesBeforeItsContents)
{
    const std::vector<FileItem> items
        = provider.lsRecursive(dir(QStringLiteral("root")), false, true, 0).drain();

    QStringList order;
    for (const FileItem& item : items)
        order.append(item.name());
    // Only the place of a folder against its own contents is fixed; siblings may come in any
    // order.
    EXPECT_LT(order.indexOf("d1"), order.indexOf("f1"));
    EXPECT_LT(order.indexOf("d2"), order.indexOf("f2"));
    EXPECT_LT(order.indexOf("d3"), order.indexOf("f3"));
}

struct DepthCase
{
    // Levels below the root to report; the table shows 0 and -1 as no limit.
    int maxDepth;
    bool includeFolders;
    QStringList names;
};

void PrintTo(const DepthCase& depthCase, std::ostream* os)
{
    *os << "maxDepth " << depthCase.maxDepth << " includeFolders " << depthCase.includeFolders;
}

class LocalProviderDepthTest : public LocalProviderTreeTest, public ::testing::WithParamInterface<DepthCase>
{
};

TEST_P(LocalProviderDepthTest, YieldsTheEntriesWithinTheDepth)
{
    const auto items
        = provider
              .lsRecursive(dir(QStringLiteral("root")), false, GetParam().includeFolders, GetParam().maxDepth)
              .drain();

    EXPECT_EQ(sortedNames(items), GetParam().names);
}

// Depth 1 is the root's own entries and depth 2 adds those of d1. Leaving folders out hides them
// from the result but does not stop the walk: depth 2 without folders still finds f1 inside d1.
INSTANTIATE_TEST_SUITE_P(Depths, LocalProviderDepthTest,
                         ::testing::Values(DepthCase{0, true, {"a.txt", "d1", "d2", "d3", "f1", "f2", "f3"}},
                                           DepthCase{-1, true, {"a.txt", "d1", "d2", "d3", "f1", "f2", "f3"}},
                                           DepthCase{1, true, {"a.txt", "d1"}},
                                           DepthCase{2, true, {"a.txt", "d1", "d2", "f1"}},
                                           DepthCase{0, false, {"a.txt", "f1", "f2", "f3"}},
                                           DepthCase{2, false, {"a.txt", "f1"}}));

TEST_F(LocalProviderListingTest, RecursiveListingReportsLinksWithoutFollowingThem)
{
    const QString outside = dir.mkdir(QStringLiteral("outside"));
    dir.file(QStringLiteral("outside/secret"));
    dir.symlink(outside, QStringLiteral("root/link"));

    const std::vector<FileItem> items
        = provider.lsRecursive(dir(QStringLiteral("root")), false, true, 0).drain();

    // The link counts as a folder, as its target is one, yet the walk must not enter it: secret
    // would then be among the names.
    ASSERT_EQ(sortedNames(items), QStringList({"link"}));
    EXPECT_TRUE(items[0].isDirectory() && items[0].isSymlink());
}

TEST_F(LocalProviderListingTest, RecursiveListingPassesOverUnreadableFolders)
{
    if (!test::continueUnprivileged())
        return;
    dir.file(QStringLiteral("root/open/seen"));
    dir.file(QStringLiteral("root/locked/unseen"));
    // Mode 0 bars reading the folder's contents, not its status, which needs only access to the
    // parent. So locked itself is listed, unseen is not, and the drain throws nothing.
    ASSERT_EQ(::chmod(encoded(dir(QStringLiteral("root/locked"))).constData(), 0), 0);

    const auto items = provider.lsRecursive(dir(QStringLiteral("root")), false, true, 0).drain();

    EXPECT_EQ(sortedNames(items), QStringList({"locked", "open", "seen"}));
}

TEST_F(LocalProviderListingTest, LargeFolderYieldsEveryEntryOnce)
{
    // Several chunks, so pool threads share the work.
    QStringList expected;
    for (int i = 0; i < 1500; ++i) {
        expected.append(QStringLiteral("f%1").arg(i));
        dir.file(expected.back());
    }
    // Text order puts f10 before f2, so the expected names are sorted the same way as
    // sortedNames() does. An entry lost or given twice makes the lists differ.
    expected.sort();

    EXPECT_EQ(sortedNames(provider.ls(dir.path(), false).drain()), expected);
    EXPECT_EQ(sortedNames(provider.lsFast(dir.path(), false).drain()), expected);
}

// The reader tells each entry's type as the folder does, without a status
// call, so an order can be chosen before any status is read.
TEST_F(LocalProviderListingTest, TheReaderTellsEachEntrysType)
{
    dir.file(QStringLiteral("a.txt"));
    const QString sub = dir.mkdir(QStringLiteral("sub"));
    dir.symlink(sub, QStringLiteral("to-sub"));
    dir.fifo(QStringLiteral("pipe"));
    const FileDescriptor folder(::open(PathCodec::encode(dir.path()).constData(), O_RDONLY | O_DIRECTORY));

    const DirectoryReader::Entries entries = DirectoryReader::entries(folder.get(), dir.path(), false);

    ASSERT_EQ(entries.names.size(), entries.types.size());
    QMap<QByteArray, unsigned char> types;
    for (size_t i = 0; i < entries.names.size(); ++i)
        types.insert(entries.names[i], entries.types[i]);
    // to-sub is DT_LNK and not DT_DIR, since the folder's entry tells of the link and not of its
    // target.
    EXPECT_EQ(types,
              (QMap<QByteArray, unsigned char>{
                  {"a.txt", DT_REG}, {"sub", DT_DIR}, {"to-sub", DT_LNK}, {"pipe", DT_FIFO}}));
}

// A folder too large for one read is told in runs as it is read: each run
// follows the last, and together they are the names the reader returns.
TEST_F(LocalProviderListingTest, TheReaderTellsTheNamesInRunsAsItReadsThem)
{
    // Each name has 19 fixed characters and up to 4 digits, 113,890 bytes in all before any record
    // overhead.
    for (int i = 0; i < 5000; ++i)
        dir.file(QStringLiteral("a-rather-long-name-%1").arg(i));
    const FileDescriptor folder(::open(PathCodec::encode(dir.path()).constData(), O_RDONLY | O_DIRECTORY));
    std::vector<QByteArray> told;
    int runs = 0;
    // The callback gets the whole list so far and the index at which the new run begins. Since
    // from has to equal the number already told, the runs can neither overlap nor leave a gap.
    const auto namesRead = [&](const std::vector<QByteArray>& names, size_t from) {
        ++runs;
        EXPECT_EQ(from, told.size());
        EXPECT_GT(names.size(), from);
        told.insert(told.end(), names.begin() + qsizetype(from), names.end());
    };

    const DirectoryReader::Entries entries
        = DirectoryReader::entries(folder.get(), dir.path(), false, namesRead);

    EXPECT_EQ(told, entries.names);
    EXPECT_EQ(entries.names.size(), 5000u);
    EXPECT_GE(runs, 2);
}

// Records come in the order asked for, each the record ls gives.
TEST_F(LocalProviderListingTest, LsInOrderYieldsTheRecordsOfLsInTheOrderGiven)
{
    for (const char* name : {"b", "a", "c", "d"})
        dir.file(QString::fromLatin1(name), name);
    dir.mkdir(QStringLiteral("e"));
    QList<QByteArray> asked;
    // The order is a list of indexes into names: the entry at order[0] comes first. For names b,
    // a, c the reversed order is 2, 0, 1, which gives c, b, a.
    const EntryOrder reversedByName
        = [&asked](const std::vector<QByteArray>& names, const std::vector<unsigned char>&) {
              std::vector<size_t> order(names.size());
              std::iota(order.begin(), order.end(), size_t(0));
              std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return names[b] < names[a]; });
              for (const size_t i : order)
                  asked.append(names[i]);
              return order;
          };

    const std::vector<FileItem> items = provider.lsInOrder(dir.path(), false, reversedByName).drain();

    QList<QByteArray> names;
    for (const FileItem& item : items)
        names.append(PathCodec::encode(item.name()));
    EXPECT_EQ(names, (QList<QByteArray>{"e", "d", "c", "b", "a"}));
    EXPECT_EQ(names, asked);
    EXPECT_EQ(findItem(items, QStringLiteral("c"))->size(), 1);
    EXPECT_TRUE(findItem(items, QStringLiteral("e"))->isDirectory());
}

// A folder of several chunks, built on several threads, still comes in the
// order given, each record named by the text the order decoded for it.
TEST_F(LocalProviderListingTest, LsInOrderKeepsTheOrderGivenAcrossChunks)
{
    QStringList created;
    // Padding to four digits makes text order agree with number order, so reversing created gives
    // the order the callback produces.
    for (int i = 0; i < 1000; ++i)
        created.append(QStringLiteral("f%1").arg(i, 4, 10, QLatin1Char('0')));
    // The content is the number as text, so the size tells the checked entries apart: f0007 has 1
    // byte, f0042 has 2 and f0999 has 3.
    for (int i = 0; i < 1000; ++i)
        dir.file(created.at(i), QByteArray::number(i));
    std::vector<QByteArray> seen;
    const auto reversedByName
        = [&seen](const std::vector<QByteArray>& names, const std::vector<unsigned char>&) {
              seen = names;
              std::vector<size_t> order(names.size());
              std::iota(order.begin(), order.end(), size_t(0));
              std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return names[b] < names[a]; });
              return order;
          };
    // The index counts in the reader's list that the order callback saw, not in the order it
    // returned. Upper case marks the text as coming from here, as the names on disk start with a
    // lower-case letter.
    const auto decodedName = [&seen](size_t index) { return PathCodec::decode(seen.at(index)).toUpper(); };

    const std::vector<FileItem> items
        = provider.lsInOrder(dir.path(), false, EntryOrder(reversedByName, {}, decodedName)).drain();

    QStringList names;
    for (const FileItem& item : items)
        names.append(item.name());
    std::reverse(created.begin(), created.end());
    EXPECT_EQ(names, created.join(u',').toUpper().split(u','));
    for (const auto& [name, size] : {std::pair{"F0007", 1}, std::pair{"F0042", 2}, std::pair{"F0999", 3}}) {
        const FileItem* item = findItem(items, QString::fromLatin1(name));
        ASSERT_TRUE(item) << name;
        EXPECT_EQ(item->size(), size) << name << " has the status of its own entry";
    }
}

// An order that decoded the names hands the listing their texts: each is
// asked for once, and the records carry the names ls decodes, bytes that are
// not UTF-8 included.
TEST_F(LocalProviderListingTest, LsInOrderNamesTheRecordsWithTheTextsTheOrderDecoded)
{
    // The second and third names show the same letter, once as UTF-8 and once as a single Latin-1
    // byte, so they are two entries that a careless decoding could mix up.
    const std::vector<QByteArray> created{"plain", "caf\xc3\xa9", "caf\xe9", "bad\xff\xfe name"};
    for (const QByteArray& name : created)
        dir.file(PathCodec::decode(name), "x");
    std::vector<QByteArray> seen;
    std::vector<size_t> asked;
    const auto inFolderOrder
        = [&seen](const std::vector<QByteArray>& names, const std::vector<unsigned char>&) {
              // decodedName looks names up with at(), which throws on an index out of range, so
              // this callback has to fill seen before the first text is asked for.
              seen = names;
              std::vector<size_t> order(names.size());
              std::iota(order.begin(), order.end(), size_t(0));
              return order;
          };
    const auto decodedName = [&](size_t index) {
        asked.push_back(index);
        return PathCodec::decode(seen.at(index));
    };

    const std::vector<FileItem> items
        = provider.lsInOrder(dir.path(), false, EntryOrder(inFolderOrder, {}, decodedName)).drain();

    ASSERT_EQ(items.size(), created.size());
    // The listing may ask in any order, so the indexes are sorted; a name asked for twice would
    // appear twice.
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<size_t>{0, 1, 2, 3}));
    QStringList names;
    for (const FileItem& item : items)
        names.append(item.name());
    QStringList expected;
    for (const FileItem& item : provider.ls(dir.path(), false).drain())
        expected.append(item.name());
    names.sort();
    expected.sort();
    EXPECT_EQ(names, expected);
    for (const FileItem& item : items)
        EXPECT_EQ(item.path(), dir(item.name()));
}

// The builder under the listings, driven directly so vanishing entries and
// a cancel come at a known moment.
class ParallelItemBuilderTest : public LocalProviderListingTest
{
protected:
    std::shared_ptr<const FileDescriptor> openDir()
    {
        return std::make_shared<const FileDescriptor>(
            ::open(encoded(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }

    void makeFiles(int count)
    {
        for (int i = 0; i < count; ++i)
            dir.file(QStringLiteral("f%1").arg(i));
    }
};

TEST_F(ParallelItemBuilderTest, EntryThatVanishedAfterTheReadIsSkipped)
{
    makeFiles(700);
    auto folder = openDir();
    // The names are read before the two files are removed, so the builder gets two names that no
    // longer lead anywhere.
    std::vector<QByteArray> names = DirectoryReader::names(folder->get(), dir.path(), false);
    ASSERT_TRUE(QFile::remove(dir(QStringLiteral("f3"))));
    ASSERT_TRUE(QFile::remove(dir(QStringLiteral("f600"))));

    QStringList delivered;
    QMap<QString, qint64> skipped;
    // The three callbacks are, in turn, the question whether to stop, the delivery of a built item
    // together with its raw name, and the notice of an entry passed over with its error.
    const bool finished = ParallelItemBuilder::run(
        folder, dir.path(), std::move(names), LocalItemFactory::Detail::full,
        {[] { return false; },
         [&](FileItem&& item, const QByteArray& entryName) {
             EXPECT_EQ(PathCodec::decode(entryName), item.name());
             delivered.append(item.name());
             return true;
         },
         [&](const QString& name, const PlatformError& error) { skipped.insert(name, error.code); }});

    // Vanished entries do not count as a failure: the run still ends with true, having delivered
    // 700 - 2 = 698 items.
    EXPECT_TRUE(finished);
    EXPECT_EQ(delivered.size(), 698);
    EXPECT_EQ(skipped, (QMap<QString, qint64>{{"f3", ENOENT}, {"f600", ENOENT}}));
}

TEST_F(ParallelItemBuilderTest, CancelStopsBeforeTheNextEntry)
{
    makeFiles(1000);
    auto folder = openDir();
    int delivered = 0;

    // The stop question turns true after the tenth delivery. It tests for exactly 10, so if one
    // more item came through it would be false again and the run could go on to all 1000.
    const bool finished = ParallelItemBuilder::run(folder, dir.path(),
                                                   DirectoryReader::names(folder->get(), dir.path(), false),
                                                   LocalItemFactory::Detail::light,
                                                   {[&] { return delivered == 10; },
                                                    [&](FileItem&&, const QByteArray&) {
                                                        ++delivered;
                                                        return true;
                                                    },
                                                    [](const QString&, const PlatformError&) {}});

    EXPECT_FALSE(finished);
    EXPECT_EQ(delivered, 10);
}

// Listings of the user's Trash write what they did to the diagnostic log.
class LocalProviderTrashTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        trash = AppPaths::trashFilesDir();
        ASSERT_TRUE(QDir().mkpath(trash));
        QFile(trash + QStringLiteral("/one")).open(QIODevice::WriteOnly);
        QFile(trash + QStringLiteral("/.two")).open(QIODevice::WriteOnly);
    }

    // Returns the messages written to the log up to now. The log is flushed first so that pending
    // lines are in the file. What follows the first "] " of a line is the message; a line without
    // it, such as the empty piece after the last newline, is dropped.
    QStringList linesSoFar()
    {
        log.flush();
        QFile file(logPath);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList messages;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const qsizetype start = line.indexOf("] ");
            if (start >= 0)
                messages.append(QString::fromUtf8(line.mid(start + 2)));
        }
        return messages;
    }

    // The order of these members matters, as they are built from top to bottom and destroyed in
    // reverse. logDir has to exist before logPath and defaults call it, log is given a pointer to
    // defaults, and provider is given log.
    test::ScopedHome home;
    test::TempDir logDir;
    QString logPath = logDir(QStringLiteral("diagnostic.log"));
    UserDefaults defaults{logDir(QStringLiteral("defaults.json"))};
    DiagnosticLog log{logPath, &defaults};
    LocalProvider provider{QStringLiteral("/"), log};
    QString trash;
};

TEST_F(LocalProviderTrashTest, ListingTheTrashWritesWhatItFound)
{
    EXPECT_EQ(provider.ls(trash, true).drain().size(), 2u);
    // .two is hidden, so it is missing from the second listing, and from its "enumerated" count as
    // well: hidden names are left out before the entries are counted.
    EXPECT_EQ(provider.ls(trash, false).drain().size(), 1u);

    EXPECT_EQ(linesSoFar(),
              QStringList({
                  QStringLiteral("ls %1 enumerated 2 entries (includeHidden=true)").arg(trash),
                  QStringLiteral("ls %1 yielded 2 items (0 skipped)").arg(trash),
                  QStringLiteral("ls %1 enumerated 1 entries (includeHidden=false)").arg(trash),
                  QStringLiteral("ls %1 yielded 1 items (0 skipped)").arg(trash),
              }));
}

TEST_F(LocalProviderTrashTest, TheTrashByAnotherPathWritesNothing)
{
    const QString link = home.path() + QStringLiteral("/trash-link");
    ASSERT_TRUE(QFile::link(trash, link));

    // Both paths lead to the same folder and yield the same two items, but whether a listing is
    // logged goes by the path as given, not by the folder it reaches.
    EXPECT_EQ(provider.ls(trash + QLatin1Char('/'), true).drain().size(), 2u);
    EXPECT_EQ(provider.ls(link, true).drain().size(), 2u);

    EXPECT_TRUE(linesSoFar().isEmpty());
}

TEST_F(LocalProviderTrashTest, CancelledListingStopsBeforeItsEnd)
{
    auto [stream, continuation] = AsyncStream<FileItem>::make();
    // The stream is cancelled before the listing begins, so the point at which it stops is known:
    // the names are read and counted in the log, but the closing "yielded" line is not written.
    stream.cancel();

    FolderListing::listFull(trash, true, log, continuation);

    EXPECT_EQ(linesSoFar(),
              QStringList({QStringLiteral("ls %1 enumerated 2 entries (includeHidden=true)").arg(trash)}));
}

TEST_F(LocalProviderTrashTest, FailedListingOfTheTrashIsWritten)
{
    ASSERT_TRUE(QDir(trash).removeRecursively());

    EXPECT_EQ(failureOf(provider.ls(trash, true)), TessalError::notFound(trash));

    // The path appears twice, once as the folder listed and once within the error's own text; a
    // single arg() call fills both places.
    EXPECT_EQ(linesSoFar(), QStringList({QStringLiteral("ls %1 failed: File not found: %1").arg(trash)}));
}

}  // namespace

}  // namespace localProviderListingTest
