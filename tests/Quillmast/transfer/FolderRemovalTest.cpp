/*
 * Checks that removeFolderIfEmpty takes away a folder only when it holds nothing, and answers
 * false instead of throwing when it leaves the path alone. The rule is tried on the local disk, on
 * a faked server whose rm just keeps a record, and on a provider held in memory. The local cases
 * also look at the path afterwards, so the answer and the state of the disk must agree.
 */
#include "Quillmast/model/transfer/FolderRemoval.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalProvider.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/support/FaultyMemoryProvider.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace folderRemovalTest {

namespace {

// Looks at the path itself without following links, so the link case is judged by the link and not
// by its target.
bool present(const QString& path)
{
    struct stat status;
    return ::lstat(PathCodec::encode(path).constData(), &status) == 0;
}

struct RemovalCase
{
    const char* name;
    // Builds the case inside the test's own temporary directory and returns the absolute path to
    // try.
    std::function<QString(test::TempDir&)> make;
    // The expected answer, which also settles whether the path must be gone afterwards.
    bool removed;
};

class LocalFolderRemovalTest : public ::testing::TestWithParam<RemovalCase>
{
};

TEST_P(LocalFolderRemovalTest, RemovesOnlyAnEmptyFolder)
{
    test::TempDir dir;
    LocalProvider local(QStringLiteral("/"));
    const QString path = GetParam().make(dir);

    EXPECT_EQ(FolderRemoval::removeFolderIfEmpty(local, path), GetParam().removed);
    // A path that was not removed must still be there, except in the missing case, where it never
    // was. The std::string makes this a comparison of text rather than of pointers.
    EXPECT_EQ(present(path), !GetParam().removed && GetParam().name != std::string("missing"));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, LocalFolderRemovalTest,
    ::testing::Values(
        RemovalCase{"empty", [](test::TempDir& d) { return d.mkdir(QStringLiteral("f")); }, true},
        RemovalCase{"holdingAHiddenFile",
                    [](test::TempDir& d) {
                        // A hidden entry counts as content: a check that overlooked it would take
                        // the folder for empty.
                        d.file(QStringLiteral("f/.keep"));
                        return d(QStringLiteral("f"));
                    },
                    false},
        RemovalCase{"missing", [](test::TempDir& d) { return d(QStringLiteral("gone")); }, false},
        RemovalCase{"aFile", [](test::TempDir& d) { return d.file(QStringLiteral("f")); }, false},
        RemovalCase{"aLinkToAnEmptyFolder",
                    [](test::TempDir& d) {
                        // The target is an empty folder, but the path names a link, so the link
                        // has to stay.
                        return d.symlink(d.mkdir(QStringLiteral("empty")), QStringLiteral("link"));
                    },
                    false}),
    [](const auto& info) { return info.param.name; });

// A server folder: removal goes through rm without recursion.
class ServerFolder : public test::FakeListingProvider
{
public:
    // Paths given to rm, with a suffix when recursion was asked for, so comparing this list also
    // proves that it was not.
    QStringList removed;
    bool refuses = false;

    void rm(const QString& path, bool recursive) override
    {
        // Throws before recording, so a refused removal leaves no trace in the list.
        if (refuses)
            throw TessalError::permissionDenied(path);
        removed << path + (recursive ? QStringLiteral(" recursive") : QString());
    }
};

TEST(FolderRemovalTest, AServerFolderIsRemovedWithoutRecursionWhenItListsEmpty)
{
    ServerFolder server;
    server.setFolder(QStringLiteral("/empty"), {});
    server.setFolder(QStringLiteral("/full"),
                     {{test::fileItem(QStringLiteral("a"), 1, false, QStringLiteral("/full"))}});

    EXPECT_TRUE(FolderRemoval::removeFolderIfEmpty(server, QStringLiteral("/empty")));
    EXPECT_FALSE(FolderRemoval::removeFolderIfEmpty(server, QStringLiteral("/full")));
    // No listing was ever set for this path, and the answer is still false rather than an
    // exception.
    EXPECT_FALSE(FolderRemoval::removeFolderIfEmpty(server, QStringLiteral("/unlisted")));
    // One entry after three attempts: the full and the unlisted folder never got as far as rm.
    EXPECT_EQ(server.removed, QStringList{QStringLiteral("/empty")});

    // The fake still lists /empty as empty, because its rm only takes notes. The second attempt
    // therefore reaches rm, and its permission error must come back as false.
    server.refuses = true;
    EXPECT_FALSE(FolderRemoval::removeFolderIfEmpty(server, QStringLiteral("/empty")));
    server.waitForProducers();
}

TEST(FolderRemovalTest, RemovesOnlyAFolderThatListsEmpty)
{
    test::TempDir dir;
    dir.file(QStringLiteral("kept/.hidden"));
    dir.mkdir(QStringLiteral("empty"));
    LocalProvider provider(QStringLiteral("/"));
    EXPECT_FALSE(FolderRemoval::removeFolderIfEmpty(provider, dir(QStringLiteral("kept"))));
    // The file inside is checked too, so a removal that emptied the folder first would be noticed.
    EXPECT_TRUE(provider.exists(dir(QStringLiteral("kept/.hidden"))));
    EXPECT_TRUE(FolderRemoval::removeFolderIfEmpty(provider, dir(QStringLiteral("empty"))));
    EXPECT_FALSE(provider.exists(dir(QStringLiteral("empty"))));
    EXPECT_FALSE(FolderRemoval::removeFolderIfEmpty(provider, dir(QStringLiteral("missing"))));

    test::FaultyMemoryProvider memory;
    memory.addFolder(QStringLiteral("/gone"));
    EXPECT_TRUE(FolderRemoval::removeFolderIfEmpty(memory, QStringLiteral("/gone")));
    // Unlike the recording server above, this provider really drops the folder, so the effect can
    // be checked as well as the answer.
    EXPECT_FALSE(memory.exists(QStringLiteral("/gone")));
}

}  // namespace

}  // namespace folderRemovalTest
