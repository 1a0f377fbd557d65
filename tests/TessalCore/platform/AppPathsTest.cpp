/*
 * Checks the folders that AppPaths derives from the environment, the private folders it creates,
 * the mount roots it finds and the local names it makes from remote ones. The folder tests first
 * set up a test::ScopedHome, then change variables or plant files, links and modes, and only then
 * call AppPaths, which reads the environment at each call. Modes are read back from the file
 * system through modeOf(). The variables belong to the whole process, so these tests can't run
 * side by side in threads.
 */
#include "TessalCore/platform/AppPaths.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/platform/PlatformError.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One folder function with both of its results: `belowVariable` is appended to the variable's
// value, `belowHomeByDefault` to the home folder when the variable can't be used.
struct XdgCase
{
    const char* variable;
    QString (*path)();
    const char* belowVariable;
    const char* belowHomeByDefault;
};

void PrintTo(const XdgCase& c, std::ostream* os)
{
    *os << c.variable << " " << c.belowVariable;
}

class AppPathsXdg : public ::testing::TestWithParam<XdgCase>
{
protected:
    // A member, so it is set up before the body of each case; the fallback test compares with its
    // path.
    test::ScopedHome m_home;
};

mode_t modeOf(const QString& path)
{
    struct stat info;
    // lstat() doesn't follow links, so a link shows its own mode and not its target's. The mask
    // drops the file type and keeps the permission and special bits. A missing path gives 0, which
    // can't pass for 0700.
    return ::lstat(PathCodec::encode(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

}  // namespace

TEST_P(AppPathsXdg, FollowsTheVariableReadAtCallTime)
{
    const XdgCase& c = GetParam();
    qputenv(c.variable, "/elsewhere/base");
    EXPECT_EQ(c.path(), QStringLiteral("/elsewhere/base") + QLatin1String(c.belowVariable));
    // The second value shows that the first wasn't remembered, and its closing slash that none is
    // doubled: "/other/" gives "/other/quillmast".
    qputenv(c.variable, "/other/");
    EXPECT_EQ(c.path(), QStringLiteral("/other") + QLatin1String(c.belowVariable));
}

TEST_P(AppPathsXdg, FallsBackBelowHomeWhenUnsetEmptyOrRelative)
{
    const XdgCase& c = GetParam();
    const QString expected = m_home.path() + QLatin1String(c.belowHomeByDefault);
    qunsetenv(c.variable);
    EXPECT_EQ(c.path(), expected);
    qputenv(c.variable, "");
    EXPECT_EQ(c.path(), expected);
    // A relative value is treated as if unset; used as it stands, it would make the folder depend
    // on the current directory.
    qputenv(c.variable, "relative/base");
    EXPECT_EQ(c.path(), expected);
}

// The trash folders have no "quillmast" part, because the trash is shared with the desktop's other
// programs.
INSTANTIATE_TEST_SUITE_P(
    Folders, AppPathsXdg,
    ::testing::Values(
        XdgCase{"XDG_CONFIG_HOME", AppPaths::configDir, "/quillmast", "/.config/quillmast"},
        XdgCase{"XDG_DATA_HOME", AppPaths::dataDir, "/quillmast", "/.local/share/quillmast"},
        XdgCase{"XDG_STATE_HOME", AppPaths::logsDir, "/quillmast/logs", "/.local/state/quillmast/logs"},
        XdgCase{"XDG_CACHE_HOME", AppPaths::cacheDir, "/quillmast", "/.cache/quillmast"},
        XdgCase{"XDG_DATA_HOME", AppPaths::trashDir, "/Trash", "/.local/share/Trash"},
        XdgCase{"XDG_DATA_HOME", AppPaths::trashFilesDir, "/Trash/files", "/.local/share/Trash/files"}));

TEST(AppPaths, HomeComesFromHomeElseFromThePasswordDatabase)
{
    test::ScopedHome home;
    EXPECT_EQ(AppPaths::homeDir(), home.path());
    // Decoded into a string of its own, since getpwuid() returns a static record that a later call
    // may overwrite.
    const QString fromDatabase = PathCodec::decode(::getpwuid(::getuid())->pw_dir);
    qunsetenv("HOME");
    EXPECT_EQ(AppPaths::homeDir(), fromDatabase);
    qputenv("HOME", "not/absolute");
    EXPECT_EQ(AppPaths::homeDir(), fromDatabase);
}

TEST(AppPaths, TempRootIsAPrivateFolderInTheRuntimeFolder)
{
    test::ScopedHome home;
    const QString runtime = QDir(home.path()).filePath(QStringLiteral("run"));
    // The runtime folder has to exist: the next test shows that a missing one leads to the cache
    // instead.
    QDir().mkpath(runtime);
    const QString root = AppPaths::tempRoot();
    EXPECT_EQ(root, runtime + QStringLiteral("/quillmast"));
    EXPECT_EQ(modeOf(root), 0700u);
}

TEST(AppPaths, TempRootFallsBackBelowTheCacheWithoutARuntimeFolder)
{
    test::ScopedHome home;
    const QByteArray missing = PathCodec::encode(home.path() + QStringLiteral("/missing"));
    // An empty value and an absolute path to nothing must both end at the cache folder, with the
    // same private mode.
    for (const QByteArray& runtime : {QByteArray(), missing}) {
        qputenv("XDG_RUNTIME_DIR", runtime);
        const QString root = AppPaths::tempRoot();
        EXPECT_EQ(root, AppPaths::cacheDir() + QStringLiteral("/tmp"));
        EXPECT_EQ(modeOf(root), 0700u);
    }
}

TEST(AppPaths, TempRootRepairsALooseMode)
{
    test::ScopedHome home;
    // The first call creates the folder; the second finds it open to everyone and must return the
    // same path with the mode set back to 0700.
    const QString root = AppPaths::tempRoot();
    ::chmod(PathCodec::encode(root).constData(), 0777);
    EXPECT_EQ(AppPaths::tempRoot(), root);
    EXPECT_EQ(modeOf(root), 0700u);
}

TEST(AppPaths, TempRootRefusesALinkOrAFileInItsPlace)
{
    test::ScopedHome home;
    test::TempDir elsewhere;
    const QString root = AppPaths::cacheDir() + QStringLiteral("/tmp");
    // Only the parent is created, so that the link or file can take the place where tempRoot()
    // would make its folder.
    QDir().mkpath(AppPaths::cacheDir());
    for (bool link : {true, false}) {
        // Clears what the previous turn left. For a link this removes the link itself, not the
        // folder it points to.
        QFile::remove(root);
        QFile file(root);
        if (link)
            QFile::link(elsewhere.path(), root);
        else
            file.open(QIODevice::WriteOnly);
        try {
            AppPaths::tempRoot();
            ADD_FAILURE() << "tempRoot accepted " << (link ? "a link" : "a file");
        } catch (const PlatformException& error) {
            // The error must name the refused path, not the target of the link.
            EXPECT_EQ(error.error().path, root);
        }
    }
    // A chmod that followed the link would have left 0700 here.
    EXPECT_EQ(modeOf(elsewhere.path()), 0777u) << "the link's target must stay untouched";
}

// Edited copies may hold the user's only changes: they stay out of the
// per-login runtime folder, which goes at logout.
TEST(AppPaths, RemoteEditCopiesLiveInAPrivateFolderOfTheStateFolder)
{
    test::ScopedHome home;
    // The runtime folder exists, so a path wrongly built on it would show up in the comparison
    // below.
    QDir().mkpath(QDir(home.path()).filePath(QStringLiteral("run")));
    qputenv("XDG_STATE_HOME", PathCodec::encode(home.path() + QStringLiteral("/state")));
    const QString folder = AppPaths::remoteEditDir();
    EXPECT_EQ(folder, home.path() + QStringLiteral("/state/quillmast/Quillmast-RemoteEdit"));
    EXPECT_EQ(modeOf(folder), 0700u);
    ::chmod(PathCodec::encode(folder).constData(), 0755);
    // Called only for its effect: an existing folder with a looser mode is tightened again on the
    // next call.
    AppPaths::remoteEditDir();
    EXPECT_EQ(modeOf(folder), 0700u);
}

TEST(AppPaths, TempRootRefusesAnotherUsersFolder)
{
    // Root could use or change the folder whoever owns it, so the exception below must come from a
    // check of the owner and not from a denied access.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    test::ScopedHome home;
    const QString root = AppPaths::cacheDir() + QStringLiteral("/tmp");
    QDir().mkpath(root);
    ASSERT_EQ(::chown(PathCodec::encode(root).constData(), 65534, 65534), 0);
    // The folder already exists with a foreign owner, so tempRoot() must refuse it instead of
    // taking it over.
    EXPECT_THROW(AppPaths::tempRoot(), PlatformException);
}

namespace {

struct SafeNameCase
{
    QString given;
    QString local;  // empty: refused
};

void PrintTo(const SafeNameCase& c, std::ostream* os)
{
    *os << '"' << c.given.toStdString() << '"';
}

class AppPathsSafeName : public ::testing::TestWithParam<SafeNameCase>
{
};

TEST(AppPathsTest, MountRootsAreTheExistingDesktopFoldersInOrder)
{
    const QStringList roots = AppPaths::mountRoots();
    const QString user = PathCodec::decode(::getpwuid(::getuid())->pw_name);
    const QStringList order{"/run/media/" + user, "/media/" + user, "/mnt"};
    // Starts below the first index. Each root must stand later in `order` than the one before,
    // which rules out duplicates, and an unknown root has index -1 and fails as well. Which roots
    // exist depends on the machine, so the list may be shorter or empty.
    qsizetype previous = -1;
    for (const QString& root : roots) {
        const qsizetype place = order.indexOf(root);
        EXPECT_GT(place, previous) << root.toStdString();
        EXPECT_TRUE(LocalFileInfo::isFolder(root)) << root.toStdString();
        previous = place;
    }
    // With no root at all, the single mount root is still "/mnt".
    EXPECT_EQ(AppPaths::mountRoot(), roots.value(0, "/mnt"));
}

}  // namespace

TEST_P(AppPathsSafeName, KeepsOnlyTheLastUsableComponent)
{
    const SafeNameCase& c = GetParam();
    if (c.local.isEmpty()) {
        try {
            AppPaths::safeLocalName(c.given);
            ADD_FAILURE() << "the name should be refused";
        } catch (const TessalError& error) {
            // The error carries the whole name as given, such as "a/..", not just the component
            // that was refused.
            EXPECT_EQ(error, TessalError::invalidPath(c.given));
        }
        return;
    }
    EXPECT_EQ(AppPaths::safeLocalName(c.given), c.local);
}

// Empty components at the end are skipped, so "folder/sub/" gives "sub". "." and ".." are refused
// outright: "a/./" doesn't fall back to "a". "..." is an ordinary name, and so is one with a
// backslash, which doesn't separate folders on Linux. Each control character becomes one
// underscore: the newline gives "line_break", and the last three give "___".
INSTANTIATE_TEST_SUITE_P(
    Names, AppPathsSafeName,
    ::testing::Values(SafeNameCase{QStringLiteral("report.pdf"), QStringLiteral("report.pdf")},
                      SafeNameCase{QStringLiteral("../../etc/passwd"), QStringLiteral("passwd")},
                      SafeNameCase{QStringLiteral("/absolute/name"), QStringLiteral("name")},
                      SafeNameCase{QStringLiteral("folder/sub/"), QStringLiteral("sub")},
                      SafeNameCase{QStringLiteral("line\nbreak\r\x01\x7f"), QStringLiteral("line_break___")},
                      SafeNameCase{QStringLiteral("..."), QStringLiteral("...")},
                      SafeNameCase{QStringLiteral(".hidden"), QStringLiteral(".hidden")},
                      SafeNameCase{QStringLiteral("back\\slash"), QStringLiteral("back\\slash")},
                      SafeNameCase{QString(), QString()}, SafeNameCase{QStringLiteral("/"), QString()},
                      SafeNameCase{QStringLiteral(".."), QString()},
                      SafeNameCase{QStringLiteral("a/.."), QString()},
                      SafeNameCase{QStringLiteral("a/./"), QString()}));
