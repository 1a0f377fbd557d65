/*
 * Writes files with awkward names straight to the server's disk, then checks that SFTPProvider
 * lists and handles them by their exact names. The tests run against an account with a working
 * shell and one limited to sftp, since the provider takes different paths for the two. PathCodec
 * turns raw name bytes into a QString and back, and contentFor() derives a file's expected content
 * from its name, so set-up and checks need share nothing else. One fixture covers listing, stat,
 * exists and their errors; the other takes a single table name through the file operations and
 * compares the result with the disk itself.
 */
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "tests/TessalCore/sftp/SFTPPeerSession.h"
#include "tests/support/SshdPeer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QTimeZone>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

using test::SFTPPeerSession;
using test::SshdPeer;

// Every byte from 0x80 to 0xFF in one name: none of it is UTF-8.
QString highBytesName()
{
    QByteArray bytes;
    // The counter is an int because an 8-bit one could not pass 0xFF, and the loop would not end.
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        bytes.append(char(byte));
    return PathCodec::decode(bytes);
}

// The names every listing test meets, in both modes: quotes, backslashes,
// blanks (leading and trailing too), brackets, a leading dash, an arrow,
// a whole ls -l line, non-ASCII, bytes that are not UTF-8 (written by a
// system in Latin-1) and the longest name a folder takes.
QStringList awkwardNames()
{
    // The order counts: contentFor() and the name table tests go by index, and one test expects
    // plain.txt, at index 0, to be 5 bytes long. Append new names at the end.
    return {
        QStringLiteral("plain.txt"),       QStringLiteral("it's \"quoted\""),
        QStringLiteral("back\\slash"),     QStringLiteral(" two  spaces"),
        QStringLiteral("a[1].txt"),        QStringLiteral("-x"),
        QStringLiteral("ünïcödé ✓"),       QString(255, QLatin1Char('n')),
        PathCodec::decode("caf\xe9.txt"),  highBytesName(),
        QStringLiteral("a -> b"),          QStringLiteral("-rw-r--r-- 1 a a 999 Jan  1  2020 fake-entry.txt"),
        QStringLiteral(" lead and trail ")};
}

// Names no listing shows: a control character could split a line or a
// batch command. The first once hid its own entry and forged two others.
QStringList controlNames()
{
    return {QStringLiteral("x\n-rw-r--r-- 1 a a 999 Jan  1  2020 fake-entry.txt"), QStringLiteral("cr\rname"),
            QStringLiteral("tab\tname")};
}

// Each file's own content, its size telling it from every other.
QByteArray contentFor(const QString& name)
{
    // Index 0 gives five bytes of 'A'; "a[1].txt", at index 4, gives nine of 'E'. A name outside
    // the table, such as a control name, has index -1, which is raised to 0, so it gets the same
    // content as plain.txt.
    const qsizetype index = awkwardNames().indexOf(name);
    return QByteArray(5 + std::max<qsizetype>(index, 0), char('A' + std::max<qsizetype>(index, 0)));
}

// Opens by the encoded bytes, so names that are not UTF-8 reach the disk unchanged. A failed
// ASSERT leaves only this helper, not its caller, but during SetUp() it still keeps gtest from
// running the test body.
void writeFile(const QString& path, const QByteArray& content)
{
    const int fd = ::open(PathCodec::encode(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
}

struct Mode
{
    // Becomes part of the gtest name, so letters, digits and underscores only.
    const char* name;
    bool shell;
};

class SFTPServerListingTest : public ::testing::TestWithParam<Mode>
{
protected:
    void SetUp() override
    {
        if (!m_peer.isRunning())
            QM_PEER_DID_NOT_START(m_peer.failure());
        const QString user = GetParam().shell ? QStringLiteral("qmpass") : QStringLiteral("qmsftp");
        SFTPConnectionConfig config;
        config.host = m_peer.host();
        config.port = m_peer.port();
        config.username = user;
        if (GetParam().shell)
            config.password = SshdPeer::password();
        else
            config.privateKeyPath = m_peer.keyPath(user);
        SSHTools tools;
        tools.leadingOptions = m_peer.clientOptions();
        m_sftp = std::make_unique<SFTPProvider>(config, QStringLiteral("~"), tools, &m_defaults, &m_log);
        m_sftp->connect();
        // Without this check a wrong detection could run both modes down the same path, and the
        // tests would pass without covering the other one.
        ASSERT_EQ(m_sftp->shellExecWorks(), GetParam().shell);

        // One folder per test: ctest runs the tests of one server account at once.
        m_folderName = QStringLiteral("listing-")
            + QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name())
                  .replace(QLatin1Char('/'), QLatin1Char('-'));
        m_folder = m_peer.homeOf(user) + QLatin1Char('/') + m_folderName;
        // Clears what an earlier run left, since mkdir() fails on a folder that exists. The single
        // quotes suffice because the folder name is built from a test name.
        ASSERT_EQ(::system(("rm -rf '" + PathCodec::encode(m_folder) + "'").constData()), 0);
        ASSERT_EQ(::mkdir(PathCodec::encode(m_folder).constData(), 0755), 0);
        for (const QString& name : awkwardNames() + controlNames())
            writeFile(m_folder + QLatin1Char('/') + name, contentFor(name));
        writeFile(m_folder + QStringLiteral("/.hidden"), "");
        ASSERT_EQ(::mkdir(PathCodec::encode(m_folder + QStringLiteral("/sub")).constData(), 0700), 0);
        ASSERT_EQ(::symlink("plain.txt", PathCodec::encode(m_folder + QStringLiteral("/lnk")).constData()),
                  0);
        // ls -l prints a link as "name -> target", so this one reads "ln -> k -> plain.txt":
        // cutting at the first arrow would give the wrong name.
        ASSERT_EQ(
            ::symlink("plain.txt", PathCodec::encode(m_folder + QStringLiteral("/ln -> k")).constData()), 0);
        // Jan 5 2019 00:00 UTC: listed with a year, so read back to the minute.
        const utimbuf times{1546646400, 1546646400};
        // Comes after the file is written, as a write would set the time to now.
        ASSERT_EQ(::utime(PathCodec::encode(m_folder + QStringLiteral("/plain.txt")).constData(), &times), 0);
    }

    QList<FileItem> list(const QString& path, bool includeHidden)
    {
        // Drains the stream until it yields nothing. An exception from ls() or next() passes
        // through to the caller, and the items gathered so far are dropped.
        QList<FileItem> items;
        AsyncStream<FileItem> stream = m_sftp->ls(path, includeHidden);
        while (std::optional<FileItem> item = stream.next())
            items.append(*item);
        return items;
    }

    TessalError listingFailure(const QString& path)
    {
        try {
            list(path, false);
        } catch (const TessalError& error) {
            return error;
        }
        // ASSERT and FAIL need a void function, so the failure is recorded and a value still
        // returned. Its kind is none of those the callers expect.
        ADD_FAILURE() << "listed " << path.toStdString();
        return TessalError::operationCancelled();
    }

    SshdPeer& m_peer = SshdPeer::shared();
    // Declaration order matters from here on: the settings and the log take their paths from
    // m_files, and the provider is given pointers to both. Members are destroyed in reverse, so
    // the provider goes first and the folder last.
    test::TempDir m_files;
    UserDefaults m_defaults{m_files(QStringLiteral("defaults.json"))};
    DiagnosticLog m_log{m_files(QStringLiteral("diagnostic.log")), &m_defaults};
    std::unique_ptr<SFTPProvider> m_sftp;
    QString m_folderName;
    QString m_folder;
};

// A set swallows duplicates, so the tests that care about them compare the item count as well.
QSet<QString> namesOf(const QList<FileItem>& items)
{
    QSet<QString> names;
    for (const FileItem& item : items)
        names.insert(item.name());
    return names;
}

TEST_P(SFTPServerListingTest, ListsEveryNameExactly)
{
    const QList<FileItem> items = list(m_folder, false);
    const QStringList names = awkwardNames();
    // Thirteen table names plus the folder and two links make 16 entries. The control names and
    // .hidden are on disk but left out here.
    QSet<QString> expected(names.begin(), names.end());
    expected << QStringLiteral("sub") << QStringLiteral("lnk") << QStringLiteral("ln -> k");
    // Each once, none invented: the control names hide nothing and forge nothing.
    EXPECT_EQ(items.size(), expected.size());
    EXPECT_EQ(namesOf(items), expected);
    for (const FileItem& item : items) {
        // Matched by full name, because "a -> b" is a plain file and must not pass for a link.
        const bool isLink = item.name() == QLatin1String("lnk") || item.name() == QLatin1String("ln -> k");
        EXPECT_EQ(item.path(), m_folder + QLatin1Char('/') + item.name());
        EXPECT_EQ(item.isDirectory(), item.name() == QLatin1String("sub")) << item.name().toStdString();
        EXPECT_EQ(item.isSymlink(), isLink) << item.name().toStdString();
        // The folder and the links have no content from contentFor(), so only the table's files
        // are checked for size.
        if (names.contains(item.name()))
            EXPECT_EQ(item.size(), contentFor(item.name()).size()) << item.name().toStdString();
        if (item.name() == QLatin1String("plain.txt")) {
            EXPECT_EQ(item.size(), 5);
            EXPECT_EQ(item.posixPermissions(), 0644);
            // QDateTime compares moments in time, so the provider may report another zone as long
            // as the instant is the same.
            EXPECT_EQ(item.modificationDate(), QDateTime(QDate(2019, 1, 5), QTime(0, 0), QTimeZone::utc()));
        }
    }
}

TEST_P(SFTPServerListingTest, HiddenEntriesOnlyWhenAsked)
{
    EXPECT_FALSE(namesOf(list(m_folder, false)).contains(QStringLiteral(".hidden")));
    // The trailing slash is deliberate: the folder has to list the same way with it.
    const QSet<QString> all = namesOf(list(m_folder + QLatin1Char('/'), true));
    EXPECT_TRUE(all.contains(QStringLiteral(".hidden")));
    EXPECT_FALSE(all.contains(QStringLiteral(".")));
    EXPECT_FALSE(all.contains(QStringLiteral("..")));
}

TEST_P(SFTPServerListingTest, ListsTheLoginFolder)
{
    // Only asks whether the name is there, since the folders of other tests may share this home.
    EXPECT_TRUE(namesOf(list(QStringLiteral("~"), false)).contains(m_folderName));
}

TEST_P(SFTPServerListingTest, StatDescribesEachName)
{
    for (const QString& name : awkwardNames()) {
        const FileItem item = m_sftp->stat(m_folder + QLatin1Char('/') + name);
        EXPECT_EQ(item.name(), name);
        EXPECT_EQ(item.path(), m_folder + QLatin1Char('/') + name);
        EXPECT_EQ(item.size(), contentFor(name).size());
    }
    // A trailing slash after a folder's name has to be accepted here as well.
    EXPECT_TRUE(m_sftp->stat(m_folder + QStringLiteral("/sub/")).isDirectory());
}

TEST_P(SFTPServerListingTest, ExistsAnswersForEachName)
{
    for (const QString& name : awkwardNames())
        EXPECT_TRUE(m_sftp->exists(m_folder + QLatin1Char('/') + name)) << name.toStdString();
    EXPECT_FALSE(m_sftp->exists(m_folder + QStringLiteral("/missing")));
    // Only a name that does exist with brackets matches: no globbing.
    EXPECT_FALSE(m_sftp->exists(m_folder + QStringLiteral("/a[12].txt")));
}

TEST_P(SFTPServerListingTest, MissingPathsAreNotFound)
{
    const QString missing = m_folder + QStringLiteral("/missing");
    EXPECT_EQ(listingFailure(missing).kind(), TessalError::Kind::notFound);
    try {
        m_sftp->stat(missing);
        ADD_FAILURE() << "stat succeeded";
    } catch (const TessalError& error) {
        EXPECT_EQ(error.kind(), TessalError::Kind::notFound);
        // The error carries the full path as it was asked for, not just the last part.
        EXPECT_EQ(error.path(), missing);
    }
}

TEST_P(SFTPServerListingTest, UnreadableFolderIsPermissionDenied)
{
    // Entered but not readable: the listing itself is refused (sftp's ls
    // ends with status 0 there, but without the folder's own entry).
    const QString locked = m_folder + QStringLiteral("/locked");
    ASSERT_EQ(::mkdir(PathCodec::encode(locked).constData(), 0), 0);
    // The umask trims the mode given to mkdir() but not the one given to chmod(), so this sets
    // exactly 0111. Root could read the folder regardless; the test relies on an ordinary account.
    ASSERT_EQ(::chmod(PathCodec::encode(locked).constData(), 0111), 0);
    const TessalError error = listingFailure(locked);
    EXPECT_EQ(error.kind(), TessalError::Kind::permissionDenied);
    EXPECT_EQ(error.path(), locked);
}

TEST_P(SFTPServerListingTest, NameWithALineBreakIsRefusedOrNotFound)
{
    // A batch line would end inside the name: sftp-only mode refuses it
    // before any line is written; the shell gets it as one quoted word.
    const TessalError error = listingFailure(m_folder + QStringLiteral("/a\nls"));
    EXPECT_EQ(error.kind(), GetParam().shell ? TessalError::Kind::notFound : TessalError::Kind::invalidPath);
    // plain.txt does exist, so a command cut off at the line break would answer true. exists()
    // gives false in both modes instead of throwing.
    EXPECT_FALSE(m_sftp->exists(m_folder + QStringLiteral("/plain.txt\nls")));
}

TEST_P(SFTPServerListingTest, DisconnectedProviderRefuses)
{
    m_sftp->disconnect();
    try {
        list(m_folder, false);
        ADD_FAILURE() << "listed";
    } catch (const TessalError& error) {
        EXPECT_EQ(error.kind(), TessalError::Kind::connectionFailed);
        EXPECT_EQ(error.reason(), QStringLiteral("Not connected"));
    }
    // The folder is still on the server, yet exists() answers false rather than throwing as ls()
    // does.
    EXPECT_FALSE(m_sftp->exists(m_folder));
}

// ssh as it reaches a server whose find lacks -printf (BSD, busybox): every
// remote command runs with a find that refuses it as theirs do.
QString sshWithoutFindPrintf(const QString& folder)
{
    const QString path = folder + QStringLiteral("/ssh");
    QFile script(path);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    // The last argument of an ssh call is the remote command. The script puts a shell function
    // named find in front of it, so "find /x -printf ..." meets the function, which prints the
    // error and returns 1; without -printf it runs the real find. Calls with -s are passed on
    // unchanged, because their last argument names a subsystem and is no command. The blanks
    // around $* let -s match as a whole word, even at either end.
    script.write(R"(#!/bin/bash
args=("$@")
last=$((${#args[@]} - 1))
if [[ " $* " != *" -s "* ]]; then
  args[last]='find() { for a; do if [ "$a" = -printf ]; then echo "find: -printf: unknown primary or operator" >&2; return 1; fi; done; command find "$@"; }; '"${args[last]}"
fi
exec /usr/bin/ssh "${args[@]}"
)");
    // Has to be closed before it is run: that flushes the text, and Linux refuses to execute a
    // file still open for writing.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

TEST_P(SFTPServerListingTest, AServerWhoseFindLacksPrintfListsThroughTheSubsystem)
{
    if (!GetParam().shell)
        GTEST_SKIP() << "sftp-only mode always lists through the subsystem";
    SFTPConnectionConfig config = m_sftp->connectionConfig();
    SSHTools tools;
    tools.leadingOptions = m_peer.clientOptions();
    tools.ssh = sshWithoutFindPrintf(m_files.path());
    SFTPProvider provider(config, QStringLiteral("~"), tools, &m_defaults, &m_log);
    provider.connect();
    // The shell has to count as working here; otherwise the subsystem would be used for that
    // reason and the missing -printf would go untested.
    ASSERT_TRUE(provider.shellExecWorks());

    QList<FileItem> items;
    AsyncStream<FileItem> stream = provider.ls(m_folder, false);
    while (std::optional<FileItem> item = stream.next())
        items.append(*item);
    const QStringList names = awkwardNames();
    QSet<QString> expected(names.begin(), names.end());
    expected << QStringLiteral("sub") << QStringLiteral("lnk") << QStringLiteral("ln -> k");
    EXPECT_EQ(items.size(), expected.size());
    EXPECT_EQ(namesOf(items), expected);
    for (const QString& name : names)
        EXPECT_EQ(provider.stat(m_folder + QLatin1Char('/') + name).size(), contentFor(name).size());
    // Entries have to reach the file before it is read back. The text looked for shows that the
    // fallback ran, which the listing alone cannot, as both ways give the same names.
    m_log.flush();
    QFile log(m_files(QStringLiteral("diagnostic.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("lacks -printf"));
}

INSTANTIATE_TEST_SUITE_P(Modes, SFTPServerListingTest,
                         ::testing::Values(Mode{"Shell", true}, Mode{"SftpOnly", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every name of the table, in each mode, through every operation: each
// acts on that file and on no other.
class SFTPServerNameTableTest : public ::testing::TestWithParam<std::tuple<Mode, int>>
{
protected:
    void SetUp() override
    {
        // The session is a member, so it has been set up by now. A skip here also skips the test
        // body.
        if (!m_session.failure().isEmpty())
            GTEST_SKIP() << m_session.failure().toStdString();
        for (const QString& name : awkwardNames() + controlNames())
            writeFile(m_session.path(name), contentFor(name));
        // Separate target folders for upload, cp and mv: each starts out empty, so the test can
        // demand exactly one name in it.
        for (const char* folder : {"up", "cp", "moved"})
            ASSERT_EQ(
                ::mkdir(PathCodec::encode(m_session.path(QString::fromLatin1(folder))).constData(), 0755), 0);
        m_session.handOver();
    }

    // The second parameter is an index into the table: 4 stands for "a[1].txt".
    QString name() const { return awkwardNames().at(std::get<1>(GetParam())); }
    SFTPProvider& sftp() { return m_session.provider(); }

    // The folder's names as this machine reads them, byte-exact.
    QSet<QString> namesHere(const QString& folder) const
    {
        QSet<QString> names;
        DIR* directory = ::opendir(PathCodec::encode(folder).constData());
        // A folder that cannot be opened gives a null directory, so the loop does not start and
        // the set stays empty.
        while (const dirent* entry = directory ? ::readdir(directory) : nullptr) {
            const QString found = PathCodec::decode(entry->d_name);
            if (found != QLatin1String(".") && found != QLatin1String(".."))
                names.insert(found);
        }
        if (directory)
            ::closedir(directory);
        return names;
    }

    // QFile would name the file in the locale's encoding, not by its bytes.
    QByteArray contentHere(const QString& path) const
    {
        const int fd = ::open(PathCodec::encode(path).constData(), O_RDONLY);
        // Table content is a run of one letter, so this marker cannot be mistaken for it.
        if (fd < 0)
            return QByteArrayLiteral("<missing>");
        QByteArray content;
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
            content.append(buffer, got);
        ::close(fd);
        return content;
    }

    // Every other file of the table is still there with its own content.
    void expectOthersUntouched()
    {
        // The control names are included: listings leave them out, but the operations must not
        // touch them either. The test's own file is passed over because it has been moved and
        // removed by then.
        for (const QString& other : awkwardNames() + controlNames()) {
            if (other != name())
                EXPECT_EQ(contentHere(m_session.path(other)), contentFor(other)) << other.toStdString();
        }
    }

    SFTPPeerSession m_session{std::get<0>(GetParam()).shell,
                              test::currentTestFolderName(QStringLiteral("names-"))};
    test::TempDir m_local;
};

// The order of steps matters: reading, downloading and copying need the file at its first path, mv
// then takes it away, and rm acts on the moved one. Results are compared with the disk through
// namesHere() and contentHere(), not through the provider under test.
TEST_P(SFTPServerNameTableTest, ListsOnceAndEveryOperationActsOnThatFile)
{
    const QString path = m_session.path(name());
    const QByteArray content = contentFor(name());

    QList<FileItem> items;
    AsyncStream<FileItem> stream = sftp().ls(m_session.folder(), false);
    while (std::optional<FileItem> item = stream.next()) {
        if (item->name() == name())
            items.append(*item);
    }
    // An ASSERT, since items[0] is read next. Two matches would mean the name was listed twice.
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].path(), path);
    EXPECT_EQ(items[0].size(), content.size());

    const FileItem item = sftp().stat(path);
    EXPECT_EQ(item.name(), name());
    EXPECT_EQ(item.size(), content.size());
    EXPECT_EQ(sftp().read(path), content);

    const QString here = m_local(QStringLiteral("got"));
    sftp().download(path, here);
    EXPECT_EQ(contentHere(here), content);
    const QString back = m_local(QStringLiteral("back"));
    // Differs from the file's own content, so the check after the upload proves that these bytes
    // were sent.
    writeFile(back, "sent back");
    sftp().upload(back, m_session.folder() + QStringLiteral("/up/") + name());
    // Compares the whole set, so a changed name or a leftover temporary file fails too.
    EXPECT_EQ(namesHere(m_session.folder() + QStringLiteral("/up")), QSet<QString>{name()});
    EXPECT_EQ(contentHere(m_session.folder() + QStringLiteral("/up/") + name()), QByteArray("sent back"));

    sftp().cp(path, m_session.folder() + QStringLiteral("/cp/") + name(), false, {});
    EXPECT_EQ(contentHere(m_session.folder() + QStringLiteral("/cp/") + name()), content);

    const QString moved = m_session.folder() + QStringLiteral("/moved/") + name();
    sftp().mv(path, moved, false, {});
    EXPECT_EQ(namesHere(m_session.folder() + QStringLiteral("/moved")), QSet<QString>{name()});
    EXPECT_FALSE(namesHere(m_session.folder()).contains(name()));
    EXPECT_EQ(contentHere(moved), content);

    sftp().rm(moved, false);
    EXPECT_TRUE(namesHere(m_session.folder() + QStringLiteral("/moved")).isEmpty());
    expectOthersUntouched();
}

// Two modes times thirteen names make 26 tests. Range() leaves out its upper end, and the size is
// taken from the table, so a name added there gets its tests without a change here.
INSTANTIATE_TEST_SUITE_P(Names, SFTPServerNameTableTest,
                         ::testing::Combine(::testing::Values(Mode{"Shell", true}, Mode{"SftpOnly", false}),
                                            ::testing::Range(0, int(awkwardNames().size()))),
                         [](const auto& info) {
                             // Uses the index because the names hold characters gtest does not
                             // allow: "a[1].txt" with a shell is "Shell_4".
                             return std::string(std::get<0>(info.param).name) + "_"
                                 + std::to_string(std::get<1>(info.param));
                         });

}  // namespace
