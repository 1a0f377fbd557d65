/*
 * Runs file operations of LocalProvider on a real file system and checks both the state left on
 * disk and the TessalError thrown. GoogleTest builds a new fixture for each test, so a test starts
 * with its own TempDir and provider and shares no disk state through them. Calls expected to fail
 * go through failureOf, which turns the exception into a value to compare. Results are mostly read
 * back with Qt or plain system calls instead of the provider, so a mistake in one operation is not
 * masked by another. Tests that rely on permission bits ask continueUnprivileged first.
 */
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/local/SafeFileWriter.h"
#include "TessalCore/platform/PlatformError.h"
#include "tests/support/TempDir.h"
#include "tests/support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace localProviderOperationsTest {

namespace {

using Kind = TessalError::Kind;

// The returned bytes are a temporary at the call sites, so constData() is valid only until the end
// of the full expression; pass it straight into the system call and do not store the pointer.
QByteArray encoded(const QString& path)
{
    return PathCodec::encode(path);
}

// The marker keeps a file that cannot be opened apart from an empty one, so a missing file also
// fails a comparison with an empty string.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool isLink(const QString& path)
{
    // lstat examines the link itself; stat would follow it and S_ISLNK could not be true.
    struct stat status;
    return ::lstat(encoded(path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Counts a dangling link as existing, because lstat does not need the target. This differs from
// QFileInfo::exists, which follows links.
bool itemExists(const QString& path)
{
    struct stat status;
    return ::lstat(encoded(path).constData(), &status) == 0;
}

QStringList entriesOf(const QString& folder)
{
    // Hidden makes leftover dot files show up, and System adds FIFOs, sockets and dangling links,
    // which QDir otherwise omits. A folder that does not exist yields an empty list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A socket file, as a server leaves it behind.
QString socketFile(test::TempDir& dir)
{
    const QString path = dir(QStringLiteral("socket"));
    // Zero-filled because bind gets the size of the whole structure. The encoded path and its
    // terminator must fit sun_path, as qstrncpy cuts anything longer.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, encoded(path).constData(), sizeof address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // bind creates the socket file, and closing the descriptor does not remove it, so the item
    // outlives the socket with nobody listening.
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    return path;
}

// The error an operation throws, or nothing when it succeeds.
std::optional<TessalError> failureOf(const std::function<void()>& operation)
{
    // Only TessalError is caught; another exception type escapes and makes GoogleTest fail the
    // test. An empty result is unequal to any error, so comparing it directly with an expected
    // error also catches an unexpected success.
    try {
        operation();
    } catch (const TessalError& error) {
        return error;
    }
    return std::nullopt;
}

class LocalProviderOperationsTest : public ::testing::Test
{
protected:
    test::TempDir dir;
    LocalProvider provider{QStringLiteral("/")};
};

TEST_F(LocalProviderOperationsTest, IdentityAndConnectionState)
{
    // The relative path with its dots must come back from rootPath() exactly as given, without
    // being normalized.
    LocalProvider local(QStringLiteral("some/../path"));

    EXPECT_EQ(local.providerID(), QStringLiteral("local"));
    EXPECT_EQ(local.scheme(), QStringLiteral("file"));
    EXPECT_EQ(local.displayName(), QStringLiteral("Local"));
    EXPECT_EQ(local.rootPath(), QStringLiteral("some/../path"));
    EXPECT_EQ(local.capabilities(), ProviderCapabilities::full());
    EXPECT_TRUE(local.isConnected());
    local.disconnect();
    EXPECT_FALSE(local.isConnected());
    // Listing still works after disconnect(): the connection state is reported but does not block
    // a local operation.
    dir.file(QStringLiteral("still-listed"));
    EXPECT_EQ(local.ls(dir.path(), false).drain().size(), 1u);
    local.connect();
    EXPECT_TRUE(local.isConnected());
}

// --- mkdir ---

struct MkdirCase
{
    const char* title;
    // Relative to the test folder; the test turns it into an absolute path.
    const char* path;
    bool recursive;
    // Empty means that the call must succeed.
    std::optional<Kind> failure;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it, a failing case would be printed as raw bytes instead of its title.
void PrintTo(const MkdirCase& mkdirCase, std::ostream* os)
{
    *os << mkdirCase.title;
}

class LocalProviderMkdirTest : public LocalProviderOperationsTest,
                               public ::testing::WithParamInterface<MkdirCase>
{
};

TEST_P(LocalProviderMkdirTest, CreatesOrFails)
{
    // Both items are present in every case, so the path and the recursive flag alone decide the
    // outcome.
    dir.mkdir(QStringLiteral("existing"));
    dir.file(QStringLiteral("file"));
    const QString path = dir(QString::fromUtf8(GetParam().path));

    const auto error = failureOf([&] { provider.mkdir(path, GetParam().recursive); });

    // Both sides are optional kinds, so an unexpected error and an unexpected success both fail
    // here.
    EXPECT_EQ(error ? std::optional(error->kind()) : std::nullopt, GetParam().failure);
    if (!GetParam().failure) {
        EXPECT_TRUE(QFileInfo(path).isDir());
    }
    if (error && error->kind() == Kind::alreadyExists) {
        EXPECT_EQ(error->path(), path);
    }
}

// The recursive flag forgives an existing folder but not a file in its place. With "a/b/c" nothing
// exists beforehand: the plain call fails at the missing parent, while the recursive one creates
// all three levels.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalProviderMkdirTest,
    ::testing::Values(MkdirCase{"new folder", "new", false, std::nullopt},
                      MkdirCase{"existing folder", "existing", false, Kind::alreadyExists},
                      MkdirCase{"existing folder, recursive", "existing", true, std::nullopt},
                      MkdirCase{"file in the way", "file", false, Kind::alreadyExists},
                      MkdirCase{"file in the way, recursive", "file", true, Kind::alreadyExists},
                      MkdirCase{"missing parents", "a/b/c", false, Kind::unknown},
                      MkdirCase{"missing parents, recursive", "a/b/c", true, std::nullopt},
                      MkdirCase{"file as a parent, recursive", "file/below", true, Kind::unknown}));

TEST_F(LocalProviderOperationsTest, MkdirInAReadOnlyFolderCarriesTheErrno)
{
    // Root is not bound by permission bits, so the refusal below can be provoked only without
    // privileges.
    if (!test::continueUnprivileged())
        return;
    const QString locked = dir.mkdir(QStringLiteral("locked"));
    // Mode 0555 leaves reading and searching allowed but forbids new entries, which makes the
    // system answer EACCES.
    ASSERT_EQ(::chmod(encoded(locked).constData(), 0555), 0);

    const auto error = failureOf([&] { provider.mkdir(locked + QStringLiteral("/new"), false); });

    // A fatal assertion, since the next lines dereference the optional.
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), Kind::unknown);
    // mkdir and rm report a refusal as unknown with the errno inside, whereas read and write use
    // permissionDenied.
    EXPECT_EQ(error->underlying()->code, EACCES);
}

// --- rm ---

struct RmCase
{
    const char* title;
    const char* target;
    bool recursive;
    std::optional<Kind> failure;
    // Entries of the test folder left afterwards.
    QStringList remaining;
};

void PrintTo(const RmCase& rmCase, std::ostream* os)
{
    *os << rmCase.title;
}

class LocalProviderRmTest : public LocalProviderOperationsTest, public ::testing::WithParamInterface<RmCase>
{
};

TEST_P(LocalProviderRmTest, RemovesOrFails)
{
    // These calls produce the six top-level names listed in kAll; a change here needs the same
    // change there. "gone" is never created, which leaves its link dangling.
    dir.file(QStringLiteral("file"), "x");
    dir.mkdir(QStringLiteral("empty"));
    dir.file(QStringLiteral("full/inner/leaf"), "x");
    dir.symlink(dir(QStringLiteral("full")), QStringLiteral("link-to-full"));
    dir.symlink(dir(QStringLiteral("empty")), QStringLiteral("link-to-empty"));
    dir.symlink(dir(QStringLiteral("gone")), QStringLiteral("dangling"));
    const QString target = dir(QString::fromUtf8(GetParam().target));

    const auto error = failureOf([&] { provider.rm(target, GetParam().recursive); });

    EXPECT_EQ(error ? std::optional(error->kind()) : std::nullopt, GetParam().failure);
    if (error && error->kind() != Kind::unknown) {
        EXPECT_EQ(error->path(), target);
    }
    QStringList remaining = entriesOf(dir.path());
    // The list comparison depends on order, and QDir sorts without regard to case by default, so
    // both sides use the plain string order.
    remaining.sort();
    EXPECT_EQ(remaining, GetParam().remaining);
    // A link is removed as a link: its target's contents stay.
    if (QFileInfo::exists(dir(QStringLiteral("full")))) {
        EXPECT_EQ(contentOf(dir(QStringLiteral("full/inner/leaf"))), "x");
    }
}

// Must stay sorted, because the test compares it with a sorted listing.
const QStringList kAll{"dangling", "empty", "file", "full", "link-to-empty", "link-to-full"};

QStringList allBut(const QString& name)
{
    // Works on a copy, since removeOne changes the list in place. A name that is not in kAll would
    // leave the list whole.
    QStringList names = kAll;
    names.removeOne(name);
    return names;
}

// Without the recursive flag, a link to a folder with entries is refused just like the folder,
// while a link to an empty folder goes. The recursive flag does not excuse a missing target, and a
// path below a regular file counts as not found.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalProviderRmTest,
    ::testing::Values(RmCase{"file", "file", false, std::nullopt, allBut("file")},
                      RmCase{"empty folder", "empty", false, std::nullopt, allBut("empty")},
                      RmCase{"folder with entries", "full", false, Kind::notAFile, kAll},
                      RmCase{"folder with entries, recursive", "full", true, std::nullopt, allBut("full")},
                      RmCase{"link to a folder with entries", "link-to-full", false, Kind::notAFile, kAll},
                      RmCase{"link to a folder with entries, recursive", "link-to-full", true, std::nullopt,
                             allBut("link-to-full")},
                      RmCase{"link to an empty folder", "link-to-empty", false, std::nullopt,
                             allBut("link-to-empty")},
                      RmCase{"dangling link", "dangling", false, std::nullopt, allBut("dangling")},
                      RmCase{"missing", "missing", true, Kind::notFound, kAll},
                      RmCase{"below a file", "file/below", false, Kind::notFound, kAll}));

TEST_F(LocalProviderOperationsTest, RecursiveRemovalNeverFollowsALinkOutOfTheTree)
{
    dir.file(QStringLiteral("outside/keep"), "precious");
    // The tree gets one link to a folder and one to a file, at different depths, so the removal
    // meets both kinds on its way down.
    dir.file(QStringLiteral("tree/sub/file"));
    dir.symlink(dir(QStringLiteral("outside")), QStringLiteral("tree/sub/escape"));
    dir.symlink(dir(QStringLiteral("outside/keep")), QStringLiteral("tree/keep-link"));

    provider.rm(dir(QStringLiteral("tree")), true);

    EXPECT_FALSE(itemExists(dir(QStringLiteral("tree"))));
    EXPECT_EQ(contentOf(dir(QStringLiteral("outside/keep"))), "precious");
}

TEST_F(LocalProviderOperationsTest, RemovalThatIsRefusedCarriesTheErrno)
{
    if (!test::continueUnprivileged())
        return;
    dir.file(QStringLiteral("locked/file"), "x");
    // Deleting an entry needs write permission on its folder, not on the file, so the folder is
    // the one to lock.
    ASSERT_EQ(::chmod(encoded(dir(QStringLiteral("locked"))).constData(), 0555), 0);

    const auto error = failureOf([&] { provider.rm(dir(QStringLiteral("locked/file")), false); });

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), Kind::unknown);
    EXPECT_EQ(error->underlying()->code, EACCES);
    EXPECT_EQ(contentOf(dir(QStringLiteral("locked/file"))), "x");
}

// --- read ---

TEST_F(LocalProviderOperationsTest, ReadGivesTheWholeFile)
{
    // The extra 7 bytes make the size 3145735, which is no multiple of a power-of-two buffer, so
    // reading in such chunks must end with a partial one.
    QByteArray large(3 * 1024 * 1024 + 7, Qt::Uninitialized);
    // The factor 31 is odd, so each run of 256 bytes holds every byte value once, zero included:
    // index 8 gives 248 and index 9 wraps to 23.
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i * 31);

    EXPECT_EQ(provider.read(dir.file(QStringLiteral("large"), large)), large);
    EXPECT_EQ(provider.read(dir.file(QStringLiteral("empty"))), QByteArray());
    // Reports no size, has content all the same.
    EXPECT_TRUE(provider.read(QStringLiteral("/proc/self/status")).contains("Pid:"));
}

struct ReadFailureCase
{
    const char* title;
    // A function instead of a path, because the item has to be created in the folder of the
    // running test, which does not exist yet when the table is built.
    std::function<QString(test::TempDir&)> target;
    Kind kind;
};

void PrintTo(const ReadFailureCase& readCase, std::ostream* os)
{
    *os << readCase.title;
}

class LocalProviderReadFailureTest : public LocalProviderOperationsTest,
                                     public ::testing::WithParamInterface<ReadFailureCase>
{
};

TEST_P(LocalProviderReadFailureTest, FailsPromptlyNamingThePath)
{
    const QString target = GetParam().target(dir);

    const auto error = failureOf([&] { provider.read(target); });

    // Every kind other than notFound is treated as notAFile, so a table entry with a third kind
    // needs its own branch here.
    const TessalError expected
        = GetParam().kind == Kind::notFound ? TessalError::notFound(target) : TessalError::notAFile(target);
    EXPECT_EQ(error, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocalProviderReadFailureTest,
    ::testing::Values(ReadFailureCase{"missing",
                                      [](test::TempDir& d) { return d(QStringLiteral("missing")); },
                                      Kind::notFound},
                      ReadFailureCase{"dangling link",
                                      [](test::TempDir& d) {
                                          // Returns the path of the link, so the expected error
                                          // names the link and not its missing target.
                                          return d.symlink(d(QStringLiteral("gone")), QStringLiteral("l"));
                                      },
                                      Kind::notFound},
                      ReadFailureCase{"folder",
                                      [](test::TempDir& d) { return d.mkdir(QStringLiteral("folder")); },
                                      Kind::notAFile},
                      // Without a writer, a blocking read would wait for ever.
                      ReadFailureCase{"FIFO", [](test::TempDir& d) { return d.fifo(QStringLiteral("pipe")); },
                                      Kind::notAFile},
                      ReadFailureCase{"socket", socketFile, Kind::notAFile},
                      // Endless: reading it whole would exhaust memory.
                      ReadFailureCase{"device", [](test::TempDir&) { return QStringLiteral("/dev/zero"); },
                                      Kind::notAFile}));

TEST_F(LocalProviderOperationsTest, ReadOfAnUnreadableFileIsAPermissionFailure)
{
    if (!test::continueUnprivileged())
        return;
    const QString path = dir.file(QStringLiteral("secret"), "x");
    // Mode 0 denies reading even to the owner.
    ASSERT_EQ(::chmod(encoded(path).constData(), 0), 0);

    EXPECT_EQ(failureOf([&] { provider.read(path); }), TessalError::permissionDenied(path));
}

// --- write ---

TEST_F(LocalProviderOperationsTest, WriteCreatesTheFileAndItsMissingFolders)
{
    const QString path = dir(QStringLiteral("one/two/new.txt"));

    provider.write(path, "content", false);

    EXPECT_EQ(contentOf(path), "content");
    // A single entry also proves that no temporary file stays beside the new one.
    EXPECT_EQ(entriesOf(dir(QStringLiteral("one/two"))), QStringList({"new.txt"}));
}

TEST_F(LocalProviderOperationsTest, WriteWithoutOverwriteLeavesAnExistingFileAlone)
{
    const QString path = dir.file(QStringLiteral("kept.txt"), "old");

    EXPECT_EQ(failureOf([&] { provider.write(path, "new", false); }), TessalError::alreadyExists(path));
    EXPECT_EQ(contentOf(path), "old");
}

TEST_F(LocalProviderOperationsTest, WriteWithoutOverwriteKeepsAnItemThatAppearedAfterTheCheck)
{
    // The provider's own check has passed; the file appears before the rename.
    const QString path = dir.file(QStringLiteral("raced.txt"), "theirs");

    // Calling the writer directly skips the provider's check, so the refusal has to come from the
    // writer itself.
    EXPECT_EQ(failureOf([&] { SafeFileWriter::write(path, "ours", false); }),
              TessalError::alreadyExists(path));
    EXPECT_EQ(contentOf(path), "theirs");
    EXPECT_EQ(entriesOf(dir.path()), QStringList({"raced.txt"}));
}

TEST_F(LocalProviderOperationsTest, OverwriteKeepsModeAndAttributes)
{
    // Longer than the new content, so a write that failed to cut off the old tail would be
    // noticed.
    const QString path = dir.file(QStringLiteral("doc.txt"), "old content that is longer");
    ASSERT_EQ(::chmod(encoded(path).constData(), 0640), 0);
    // Some file systems do not support user attributes; the attribute check is then skipped
    // instead of failing.
    const bool hasAttributes = ::setxattr(encoded(path).constData(), "user.qm.kept", "v", 1, 0) == 0;

    provider.write(path, "new", true);

    EXPECT_EQ(contentOf(path), "new");
    struct stat status;
    ASSERT_EQ(::stat(encoded(path).constData(), &status), 0);
    // The mask drops the file type and keeps the permission and special bits: 0100640 becomes
    // 0640.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    if (hasAttributes) {
        char value[8] = {};
        // getxattr returns the length of the value, one byte for "v".
        EXPECT_EQ(::getxattr(encoded(path).constData(), "user.qm.kept", value, sizeof value), 1);
        EXPECT_EQ(value[0], 'v');
    }
    EXPECT_EQ(entriesOf(dir.path()), QStringList({"doc.txt"}));
}

TEST_F(LocalProviderOperationsTest, WriteThroughALinkKeepsTheLink)
{
    const QString target = dir.file(QStringLiteral("target.txt"), "old");
    const QString link = dir.symlink(target, QStringLiteral("link.txt"));

    provider.write(link, "new", true);

    // Renaming a new file onto the link's own path would replace the link and leave the target
    // with its old content.
    EXPECT_TRUE(isLink(link));
    EXPECT_EQ(contentOf(target), "new");
}

TEST_F(LocalProviderOperationsTest, WriteOfALongNameFitsItsTemporaryName)
{
    // 255 bytes is the usual limit for one name on Linux, and each letter takes one byte. A
    // temporary name formed by adding to this one would be too long.
    const QString path = dir(QString(255, QLatin1Char('n')));

    provider.write(path, "x", false);

    EXPECT_EQ(contentOf(path), "x");
    EXPECT_EQ(entriesOf(dir.path()).size(), 1);
}

struct WriteFailureCase
{
    const char* title;
    std::function<QString(test::TempDir&)> target;
    Kind kind;
};

void PrintTo(const WriteFailureCase& writeCase, std::ostream* os)
{
    *os << writeCase.title;
}

class LocalProviderWriteFailureTest : public LocalProviderOperationsTest,
                                      public ::testing::WithParamInterface<WriteFailureCase>
{
};

TEST_P(LocalProviderWriteFailureTest, FailsWithoutTouchingWhatIsThere)
{
    const QString target = GetParam().target(dir);
    // Taken after the target function has run, so the obstacle itself belongs to the expected
    // entries.
    const QStringList before = entriesOf(dir.path());

    // Overwriting is allowed, so the failure comes from the type of the item in the way and not
    // from its mere existence.
    const auto error = failureOf([&] { provider.write(target, "data", true); });

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), GetParam().kind);
    EXPECT_EQ(entriesOf(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocalProviderWriteFailureTest,
    ::testing::Values(WriteFailureCase{"folder in the way",
                                       [](test::TempDir& d) { return d.mkdir(QStringLiteral("folder")); },
                                       Kind::notAFile},
                      WriteFailureCase{"FIFO in the way",
                                       [](test::TempDir& d) { return d.fifo(QStringLiteral("pipe")); },
                                       Kind::notAFile},
                      WriteFailureCase{"socket in the way", socketFile, Kind::notAFile},
                      WriteFailureCase{"file as the parent",
                                       [](test::TempDir& d) {
                                           return d.file(QStringLiteral("file")) + QStringLiteral("/below");
                                       },
                                       Kind::notADirectory}));

TEST_F(LocalProviderOperationsTest, FailedWriteLeavesTheOldContentAndNoTemporary)
{
    if (!test::continueUnprivileged())
        return;
    const QString folder = dir.mkdir(QStringLiteral("locked"));
    const QString path = dir.file(QStringLiteral("locked/doc.txt"), "old");
    // The file itself is writable; its folder takes no new entry.
    ASSERT_EQ(::chmod(encoded(folder).constData(), 0555), 0);

    // Writing in place would succeed here, so the refusal shows that an overwrite needs to create
    // an entry in the folder and does not fall back to changing the file directly.
    EXPECT_EQ(failureOf([&] { provider.write(path, "new", true); }), TessalError::permissionDenied(path));
    EXPECT_EQ(contentOf(path), "old");
    EXPECT_EQ(entriesOf(folder), QStringList({"doc.txt"}));
    const QString created = folder + QStringLiteral("/sub/new.txt");
    // The error names the folder that could not be created, not the file that was asked for.
    EXPECT_EQ(failureOf([&] { provider.write(created, "new", false); }),
              TessalError::permissionDenied(folder + QStringLiteral("/sub")));
}

// --- stat and exists ---

TEST_F(LocalProviderOperationsTest, StatGivesTheFullRecord)
{
    const QString path = dir.file(QStringLiteral("a.txt"), "abc");
    const QString link = dir.symlink(path, QStringLiteral("link"));

    const FileItem item = provider.stat(path);
    EXPECT_EQ(item.path(), path);
    EXPECT_EQ(item.size(), 3);
    EXPECT_EQ(item.uniformType(), QStringLiteral("text/plain"));
    // The link is reported as one even though its target exists; a link without a target is an
    // error, as the next test shows.
    EXPECT_TRUE(provider.stat(link).isSymlink());
}

TEST_F(LocalProviderOperationsTest, StatOfAMissingItemOrDanglingLinkIsNotFound)
{
    const QString missing = dir(QStringLiteral("missing"));
    const QString dangling = dir.symlink(missing, QStringLiteral("dangling"));

    EXPECT_EQ(failureOf([&] { provider.stat(missing); }), TessalError::notFound(missing));
    // The error carries the path of the link that was asked for, not the path it points to.
    EXPECT_EQ(failureOf([&] { provider.stat(dangling); }), TessalError::notFound(dangling));
}

TEST_F(LocalProviderOperationsTest, ExistsFollowsLinks)
{
    const QString file = dir.file(QStringLiteral("file"));

    EXPECT_TRUE(provider.exists(file));
    EXPECT_TRUE(provider.exists(dir.path()));
    EXPECT_TRUE(provider.exists(dir.symlink(file, QStringLiteral("link"))));
    EXPECT_FALSE(provider.exists(dir(QStringLiteral("missing"))));
    // A dangling link does not exist for the provider, in contrast to itemExists above.
    EXPECT_FALSE(provider.exists(dir.symlink(dir(QStringLiteral("gone")), QStringLiteral("dangling"))));
}

}  // namespace

}  // namespace localProviderOperationsTest
