/*
 * Tests how a bookmark manager keeps folder bookmarks from one launch to the next, with real
 * folders in a temporary directory. The fixture's launch makes managers that share one
 * UserDefaults and one list of logged lines, so a second manager knows only what the first one
 * saved. BetweenRunsTest changes a bookmarked folder between two such launches; the other tests
 * cover damaged stored data, Unicode forms of a path, refused folders, stopping, removal and
 * output. Results are read from the manager, from the stored value and from the lines.
 */
#include "Quillmast/model/access/SecurityScopedBookmarkManager.h"

#include "Quillmast/model/access/FolderIdentity.h"
#include "Quillmast/model/access/StoredFolderBookmarks.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/UserDefaults.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"
#include "tests/support/Unprivileged.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Manager = SecurityScopedBookmarkManager;

// The same word with its last letter as one code point and as e plus a combining accent: 5 bytes
// against 6 in UTF-8, so on a Linux file system they are normally two names.
const QString nfc = QStringLiteral("caf\u00e9");
const QString nfd = QStringLiteral("cafe\u0301");

class SecurityScopedBookmarkManagerTest : public ::testing::Test
{
protected:
    // A new manager over the same defaults: what the next launch makes.
    std::unique_ptr<Manager> launch()
    {
        // The lines of all managers gather in one list. The callback holds `this`, so a manager
        // must not outlive the fixture.
        return std::make_unique<Manager>(m_defaults, [this](const QString& line) { m_lines.append(line); });
    }

    StoredFolderBookmarks::Entries stored() const
    {
        // Reads the defaults directly, past any manager. A missing value and one that does not
        // decode both come out empty; a test that must tell them apart looks at m_defaults itself.
        const std::optional<QByteArray> value = m_defaults.data(Manager::storageKey);
        return value ? StoredFolderBookmarks::decode(*value).value_or(StoredFolderBookmarks::Entries{})
                     : StoredFolderBookmarks::Entries{};
    }

    static void move(const QString& from, const QString& to)
    {
        // A fatal assertion needs a function returning void, and a failure leaves only this
        // function, not the test that called it.
        ASSERT_EQ(::rename(PathCodec::encode(from).constData(), PathCodec::encode(to).constData()), 0);
    }

    // Declared before m_defaults, whose initializer calls it for the path of its file.
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    QStringList m_lines;
};

// What happens to a bookmarked folder between two runs, and what the next
// launch then makes of its entry. Paths are relative to the temp folder.
struct BetweenRuns
{
    const char* name;
    std::function<void(const test::TempDir& dir)> change;
    // Empty when access fails.
    QString accessed;
    // The paths expected in the stored value, in the order keys() gives them: moved comes before
    // work.
    QStringList entries;
    // The entries whose data is the identity of the folder there now.
    QStringList freshEntries;
    // With "%1" for the bookmarked path.
    QString line;
};

void rename(const test::TempDir& dir, const char* from, const char* to)
{
    ASSERT_EQ(::rename(PathCodec::encode(dir(QString::fromUtf8(from))).constData(),
                       PathCodec::encode(dir(QString::fromUtf8(to))).constData()),
              0);
}

class BetweenRunsTest : public SecurityScopedBookmarkManagerTest,
                        public ::testing::WithParamInterface<BetweenRuns>
{
};

TEST_P(BetweenRunsTest, TheNextLaunchResolvesRefreshesOrDrops)
{
    const BetweenRuns& run = GetParam();
    const QString folder = m_dir.mkdir(QStringLiteral("root/work"));
    m_dir.mkdir(QStringLiteral("elsewhere"));
    // The manager is a temporary and is gone after this statement, so only the saved value carries
    // over to the next one.
    ASSERT_TRUE(launch()->createBookmark(folder));
    run.change(m_dir);

    auto manager = launch();
    manager->restoreAllAccess();

    EXPECT_EQ(manager->accessedURLs(),
              run.accessed.isEmpty() ? QSet<QString>{} : QSet<QString>{m_dir(run.accessed)});
    QStringList entries;
    for (const QString& entry : run.entries)
        entries.append(m_dir(entry));
    EXPECT_EQ(stored().keys(), entries);
    EXPECT_EQ(manager->hasBookmark(folder), entries.contains(folder));
    // Compares with the identity taken now, so data left over from the old folder fails. After a
    // rename the old path is not among these, since no folder is there any more.
    for (const QString& entry : run.freshEntries)
        EXPECT_EQ(stored().value(m_dir(entry)), FolderIdentity::of(m_dir(entry)).bookmarkData())
            << entry.toStdString();
    EXPECT_EQ(m_lines, run.line.isEmpty() ? QStringList{} : QStringList{run.line.arg(folder)});
}

const QString work = QStringLiteral("root/work");
const QString moved = QStringLiteral("root/moved");

// Renaming adds an entry for the new path beside the old one; replacing keeps the path and renews
// its data; both log the same line. A deleted folder and one replaced by a file lose their entry,
// told apart by the reason in the line.
INSTANTIATE_TEST_SUITE_P(
    Cases, BetweenRunsTest,
    ::testing::Values(BetweenRuns{"unchanged", [](const test::TempDir&) {}, work, {work}, {work}, {}},
                      BetweenRuns{"renamedInPlace",
                                  [](const test::TempDir& dir) { rename(dir, "root/work", "root/moved"); },
                                  moved,
                                  {moved, work},
                                  {moved},
                                  QStringLiteral("Refreshed stale bookmark for %1")},
                      // The old folder lives on elsewhere, so its inode cannot be reused.
                      BetweenRuns{"replaced",
                                  [](const test::TempDir& dir) {
                                      rename(dir, "root/work", "elsewhere/work");
                                      ASSERT_EQ(::mkdir(PathCodec::encode(dir(work)).constData(), 0755), 0);
                                  },
                                  work,
                                  {work},
                                  {work},
                                  QStringLiteral("Refreshed stale bookmark for %1")},
                      BetweenRuns{
                          "deleted",
                          [](const test::TempDir& dir) { ASSERT_TRUE(QDir(dir(work)).removeRecursively()); },
                          {},
                          {},
                          {},
                          QStringLiteral("Failed to resolve bookmark for %1: No such file or directory")},
                      BetweenRuns{"replacedByAFile",
                                  [](const test::TempDir& dir) {
                                      ASSERT_TRUE(QDir(dir(work)).removeRecursively());
                                      QFile file(dir(work));
                                      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                                  },
                                  {},
                                  {},
                                  {},
                                  QStringLiteral("Failed to resolve bookmark for %1: Not a directory")}),
    [](const ::testing::TestParamInfo<BetweenRuns>& info) { return std::string(info.param.name); });

TEST_F(SecurityScopedBookmarkManagerTest, AReplacedFolderIsRefreshedOnceAndThenResolvesQuietly)
{
    const QString folder = m_dir.mkdir(QStringLiteral("root/work"));
    m_dir.mkdir(QStringLiteral("elsewhere"));
    ASSERT_TRUE(launch()->createBookmark(folder));
    move(folder, m_dir(QStringLiteral("elsewhere/work")));
    m_dir.mkdir(QStringLiteral("root/work"));

    // The first launch finds another inode and saves fresh data. If it did not save, the second
    // would log the line again and the list would hold two.
    launch()->restoreAllAccess();
    launch()->restoreAllAccess();

    EXPECT_EQ(m_lines, QStringList{QStringLiteral("Refreshed stale bookmark for ") + folder});
}

TEST_F(SecurityScopedBookmarkManagerTest, UndecodableBookmarkDataIsDroppedAtLaunch)
{
    const QString folder = m_dir.mkdir(QStringLiteral("work"));
    // The text is encoded as valid base64, so the stored value as a whole decodes and only the
    // single entry's data fails to read.
    m_defaults.set(Manager::storageKey,
                   StoredFolderBookmarks::encode({{folder, QByteArray("not a record")}}));

    auto manager = launch();
    EXPECT_EQ(manager->startAccessing(folder), std::nullopt);

    EXPECT_EQ(
        m_lines,
        QStringList{QStringLiteral("Failed to resolve bookmark for %1: The bookmark data could not be read")
                        .arg(folder)});
    EXPECT_FALSE(manager->hasBookmark(folder));
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(SecurityScopedBookmarkManagerTest, AStoredValueThatIsNotJsonCountsAsNoneAndIsKeptAsideByTheNextSave)
{
    m_defaults.set(Manager::storageKey, QByteArray("{not json"));
    auto manager = launch();
    EXPECT_TRUE(manager->allBookmarkedPaths().isEmpty());
    manager->restoreAllAccess();
    EXPECT_TRUE(m_lines.isEmpty());
    // Reading and restoring leave the damaged value in place; only the save below replaces it and
    // keeps the old bytes under unreadableKey.
    EXPECT_EQ(m_defaults.data(Manager::storageKey), QByteArray("{not json"));

    const QString folder = m_dir.mkdir(QStringLiteral("work"));
    ASSERT_TRUE(manager->createBookmark(folder));
    EXPECT_EQ(stored().keys(), QStringList{folder});
    EXPECT_EQ(m_defaults.data(Manager::unreadableKey), QByteArray("{not json"));
}

TEST_F(SecurityScopedBookmarkManagerTest, CreatingTwiceKeepsOneEntryWithTheNewerData)
{
    const QString folder = m_dir.mkdir(QStringLiteral("work"));
    m_dir.mkdir(QStringLiteral("elsewhere"));
    auto manager = launch();
    ASSERT_TRUE(manager->createBookmark(folder));
    move(folder, m_dir(QStringLiteral("elsewhere/work")));
    m_dir.mkdir(QStringLiteral("work"));

    // The trailing slash is dropped from the key; with it kept there would be two entries.
    ASSERT_TRUE(manager->createBookmark(folder + QStringLiteral("/")));

    EXPECT_EQ(manager->allBookmarkedPaths(), QStringList{folder});
    EXPECT_EQ(stored().value(folder), FolderIdentity::of(folder).bookmarkData());
    EXPECT_TRUE(manager->accessedURLs().isEmpty());
}

TEST_F(SecurityScopedBookmarkManagerTest, KeysMatchExactlyUpToUnicodeForm)
{
    const QString folder = m_dir.mkdir(nfc);
    m_dir.mkdir(nfc + QStringLiteral("/sub"));
    auto manager = launch();
    ASSERT_TRUE(manager->createBookmark(folder));

    // Lookup looks past the Unicode form but not past other differences: a trailing slash, which
    // createBookmark drops, misses here, and neither a folder below nor the one above matches.
    const struct
    {
        QString query;
        bool found;
    } cases[] = {
        {folder, true},
        {m_dir(nfd), true},
        {folder + QStringLiteral("/"), false},
        {folder + QStringLiteral("/sub"), false},
        {m_dir.path(), false},
    };
    for (const auto& row : cases)
        EXPECT_EQ(manager->hasBookmark(row.query), row.found) << row.query.toStdString();

    // Asked in one form, the manager answers with the path in the form it was stored.
    EXPECT_EQ(manager->startAccessing(m_dir(nfd)), folder);
    manager->removeBookmark(m_dir(nfd));
    EXPECT_FALSE(manager->hasBookmark(folder));
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(SecurityScopedBookmarkManagerTest, NfcAndNfdKeysOfOneStoredValueAreOneEntry)
{
    const QString folder = m_dir.mkdir(nfc);
    const QByteArray data = FolderIdentity::of(folder).bookmarkData();
    // The two keys differ in their bytes, so the stored JSON holds both. The manager counts one,
    // and its next save writes one key.
    m_defaults.set(Manager::storageKey, StoredFolderBookmarks::encode({{folder, data}, {m_dir(nfd), data}}));

    auto manager = launch();

    EXPECT_EQ(manager->allBookmarkedPaths().size(), 1);
    manager->createBookmark(folder);
    EXPECT_EQ(stored().keys(), QStringList{folder});
}

TEST_F(SecurityScopedBookmarkManagerTest, AFolderThatCannotBeBookmarkedAnswersNoAndStoresNothing)
{
    const QString file = m_dir.file(QStringLiteral("file.txt"));
    // A lone E9 byte at the end is not valid UTF-8. The folder does exist, so its name alone is
    // the reason for the refusal.
    const QString notUtf8 = m_dir.mkdir(PathCodec::decode(QByteArrayView("caf\xe9")));
    const struct
    {
        QString folder;
        const char* reason;
    } cases[] = {
        {m_dir(QStringLiteral("missing")), "No such file or directory"},
        {file, "Not a directory"},
        {notUtf8, "The folder's path is not UTF-8 text"},
        {QStringLiteral("relative/folder"), "The folder's path is not an absolute path"},
    };
    auto manager = launch();
    for (const auto& row : cases) {
        m_lines.clear();
        EXPECT_FALSE(manager->createBookmark(row.folder)) << row.reason;
        EXPECT_EQ(m_lines,
                  QStringList{QStringLiteral("Failed to create security-scoped bookmark for ") + row.folder
                              + QStringLiteral(": ") + QString::fromUtf8(row.reason)});
    }
    EXPECT_FALSE(m_defaults.contains(Manager::storageKey));
}

TEST_F(SecurityScopedBookmarkManagerTest, StoppingForgetsStartedAccessOnlyAndKeepsTheEntries)
{
    const QString first = m_dir.mkdir(QStringLiteral("first"));
    const QString second = m_dir.mkdir(QStringLiteral("second"));
    auto manager = launch();
    manager->createBookmark(first);
    manager->createBookmark(second);
    manager->restoreAllAccess();
    ASSERT_EQ(manager->accessedURLs(), (QSet<QString>{first, second}));

    manager->stopAccessing(m_dir(QStringLiteral("never")));
    EXPECT_EQ(manager->accessedURLs().size(), 2);
    manager->stopAccessing(first);
    EXPECT_EQ(manager->accessedURLs(), QSet<QString>{second});
    manager->stopAccessingAll();
    EXPECT_TRUE(manager->accessedURLs().isEmpty());
    EXPECT_EQ(stored().keys(), (QStringList{first, second}));
    // A path without an entry is no failure to log: the answer is empty and the list of lines
    // stays empty too.
    EXPECT_EQ(manager->startAccessing(m_dir(QStringLiteral("never"))), std::nullopt);
    EXPECT_TRUE(m_lines.isEmpty());
}

TEST_F(SecurityScopedBookmarkManagerTest, RemovingAPathWithoutEntryStillWritesTheValue)
{
    auto manager = launch();
    manager->removeBookmark(m_dir(QStringLiteral("none")));
    // The save happens although nothing matched, so a key that was absent now holds an empty
    // object.
    EXPECT_EQ(m_defaults.data(Manager::storageKey), QByteArray("{}"));
}

TEST_F(SecurityScopedBookmarkManagerTest, AFolderThatDoesNotOpenKeepsItsEntry)
{
    // Root ignores permission bits and would open the folder all the same, so the test needs an
    // ordinary user.
    if (!test::continueUnprivileged())
        return;
    const QString folder = m_dir.mkdir(QStringLiteral("locked"));
    auto manager = launch();
    ASSERT_TRUE(manager->createBookmark(folder));
    // Mode 0 blocks opening the folder but not looking it up from its parent, so its identity
    // still matches and only the access fails.
    ASSERT_EQ(::chmod(PathCodec::encode(folder).constData(), 0), 0);

    // From here on EXPECT only: a failed ASSERT would return before the last line puts the mode
    // back.
    EXPECT_EQ(manager->startAccessing(folder), std::nullopt);

    EXPECT_EQ(m_lines,
              QStringList{QStringLiteral("Failed to start accessing security-scoped resource: ") + folder});
    EXPECT_TRUE(manager->hasBookmark(folder));
    EXPECT_TRUE(manager->accessedURLs().isEmpty());
    ::chmod(PathCodec::encode(folder).constData(), 0755);
}

TEST_F(SecurityScopedBookmarkManagerTest, LinesGoToStandardOutput)
{
    const QString captured = m_dir(QStringLiteral("stdout.txt"));
    Manager manager(m_defaults);
    // Text already buffered would otherwise come out in the captured file.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int file
        = ::open(PathCodec::encode(captured).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, STDOUT_FILENO);
    // Kept and checked after standard output is restored, since a failure report printed before
    // that would go to the file.
    const bool created = manager.createBookmark(m_dir(QStringLiteral("missing")));
    // Flushed while the file is still in place, or the line would go to the real output.
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(file);

    EXPECT_FALSE(created);
    QFile output(captured);
    ASSERT_TRUE(output.open(QIODevice::ReadOnly));
    EXPECT_EQ(output.readAll(),
              PathCodec::encode(QStringLiteral("Failed to create security-scoped bookmark for ")
                                + m_dir(QStringLiteral("missing"))
                                + QStringLiteral(": No such file or directory\n")));
}

}  // namespace
