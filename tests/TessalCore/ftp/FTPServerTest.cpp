/*
 * Drives FTPProvider against real FTP servers on this machine and checks the outcome from two
 * sides: through the provider's own calls and on disk, in the folder the server serves. Each test
 * gets a folder on the peer; m_local names it as the file system sees it and m_remote as the
 * server sees it, so a file put at local(x) is reached at remote(x). The virtual peer() decides
 * which server is used, and derived fixtures override it to pick the other one or to take it from
 * a test parameter. Listings are collected with drain, failures are turned into values with
 * errorOf, and transfers take their cancellation and rate limit from a TransferScope that is alive
 * around the call.
 */
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/ftp/FTPProvider.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"
#include "TessalCore/transfer/TransferThrottle.h"
#include "tests/support/FtpPeer.h"
#include "tests/support/ProviderResults.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <thread>
#include <utime.h>

namespace ftpServerTest {

namespace {

using test::FtpPeer;
using Kind = TessalError::Kind;

using test::drain;
using test::errorOf;

// Returns the first item with that name, or nullopt if there is none. A second row of the same
// name goes unnoticed here, so tests that care about duplicates also check the size of the list or
// use namesOf.
std::optional<FileItem> named(const QList<FileItem>& items, const QString& name)
{
    for (const FileItem& item : items) {
        if (item.name() == name)
            return item;
    }
    return std::nullopt;
}

// A file that cannot be opened reads as "<missing>", which keeps an absent file distinct from an
// empty one and makes a failed comparison tell which it was.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void setModificationTime(const QString& path, const QDateTime& time)
{
    // The first field is the access time and the second the modification time. Both hold whole
    // seconds, so a time that is later compared exactly must have no milliseconds.
    const utimbuf times{time.toSecsSinceEpoch(), time.toSecsSinceEpoch()};
    ::utime(PathCodec::encode(path).constData(), &times);
}

// Whether any process's argument list holds the text.
bool anyCommandLineContains(const QByteArray& text)
{
    // Process folders in /proc are the ones whose names are plain numbers; toInt sorts out the
    // rest, such as "self". A process that ends during the walk reads as "<missing>" and so does
    // not stop the search.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        entry.toInt(&isPid);
        if (isPid && readAll(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline")).contains(text))
            return true;
    }
    return false;
}

// Makes content that is the same on every run and varies from byte to byte, so lost or misplaced
// bytes show in a comparison. Bytes 0, 1 and 2 are 0, 221 and 187: 7919 >> 3 is 989, and its low
// eight bits are 221. The pattern repeats after 2048 bytes.
QByteArray bulk(qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    // Through data(): test code is unoptimised, and [] checks for sharing each byte.
    char* const out = data.data();
    // The index must stay 64 bits wide: at 16 MiB the product i * 7919 reaches about 1.3e11, far
    // beyond an int.
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char((i * 7919) >> 3);
    return data;
}

// Base of the fixtures here. It owns the temporary folder and the defaults file, and hands out
// connected providers for the peer's account.
class FTPServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!peer().isRunning())
            QM_PEER_DID_NOT_START(peer().failure());
        // Parameterised tests have names like "ReachEveryOperation/0", whose slash would make a
        // nested path, so it becomes "ReachEveryOperation_0". The suite is not part of the name:
        // tests of different fixtures on the same peer need different names, or they get the same
        // folder.
        const QString name
            = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name())
                  .replace(QLatin1Char('/'), QLatin1Char('_'));
        m_local = peer().makeFolder(name);
        m_remote = QLatin1Char('/') + name;
    }

    // SetUp already calls this. That works with overrides because SetUp runs after the whole
    // object is built, which would not hold for a call from the constructor.
    virtual FtpPeer& peer() const { return FtpPeer::vsftpd(); }

    FTPConnectionConfig config(bool tls = false, const QString& password = FtpPeer::password()) const
    {
        return FTPConnectionConfig{peer().host(), peer().port(), FtpPeer::user(), password, tls};
    }

    // The provider gets a pointer to m_defaults, so it must not outlive the fixture; the tests
    // keep it in a local variable. An error from connect() is not caught here and fails the test.
    std::unique_ptr<FTPProvider> connected(bool tls = false, const QString& caFile = {})
    {
        auto provider = std::make_unique<FTPProvider>(config(tls), QStringLiteral("/"),
                                                      FTPCurlTools{QStringLiteral("/usr/bin/curl"), caFile},
                                                      &m_defaults);
        provider->connect();
        return provider;
    }

    QString remote(const QString& name) const { return m_remote + QLatin1Char('/') + name; }
    QString local(const QString& name) const { return m_local + QLatin1Char('/') + name; }

    // Must stay declared before m_defaults, whose initialiser calls m_dir: members are initialised
    // in the order of their declaration.
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    QString m_local;
    QString m_remote;
};

// LIST shows a recent file with its time of day but no year, and an old one with its year but no
// time. One file of each kind makes the parser handle both.
TEST_F(FTPServerTest, ListsBothDateFormsOfList)
{
    peer().putFile(local(QStringLiteral("recent.txt")), "abc");
    peer().putFile(local(QStringLiteral("old.txt")), "abcd");
    // Noon UTC keeps the date at 4 May in any zone from UTC-12 to just short of UTC+12, so the
    // date check below does not depend on the machine's zone there.
    setModificationTime(local(QStringLiteral("old.txt")),
                        QDateTime(QDate(2019, 5, 4), QTime(12, 0), QTimeZone::utc()));
    // makeFolder takes a path without the leading slash, as in SetUp, hence mid(1).
    peer().makeFolder(m_remote.mid(1) + QStringLiteral("/sub"));
    const auto provider = connected();
    const QList<FileItem> items = drain(provider->ls(m_remote, false));
    ASSERT_EQ(items.size(), 3);
    const auto recent = named(items, QStringLiteral("recent.txt"));
    ASSERT_TRUE(recent);
    EXPECT_EQ(recent->size(), 3);
    EXPECT_EQ(recent->path(), remote(QStringLiteral("recent.txt")));
    const QDateTime written = QFileInfo(local(QStringLiteral("recent.txt"))).lastModified();
    // LIST gives minutes, not seconds: a file written at 10:15:42 is listed as 10:15, 42 seconds
    // off. Up to a minute is therefore accepted.
    EXPECT_LE(std::abs(recent->modificationDate().secsTo(written)), 60);
    const auto old = named(items, QStringLiteral("old.txt"));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->modificationDate().toLocalTime().date(), QDate(2019, 5, 4));
    const auto sub = named(items, QStringLiteral("sub"));
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->isDirectory());
}

TEST_F(FTPServerTest, AWrongPasswordIsRefused)
{
    FTPProvider provider(config(false, QStringLiteral("wrong")), QStringLiteral("/"), {}, &m_defaults);
    const TessalError error = errorOf([&] { provider.connect(); });
    EXPECT_EQ(error.kind(), Kind::connectionFailed);
    EXPECT_FALSE(provider.isConnected());
}

TEST_F(FTPServerTest, FtpsVerifiesTheServerAgainstTheGivenCA)
{
    peer().putFile(local(QStringLiteral("s.txt")), "secured");
    const auto provider = connected(true, peer().caFile());
    EXPECT_TRUE(named(drain(provider->ls(m_remote, false)), QStringLiteral("s.txt")));
    EXPECT_EQ(provider->read(remote(QStringLiteral("s.txt"))), QByteArray("secured"));

    // Same server and same login as above; the CA file is the one difference. The failure
    // therefore shows that the certificate is checked, and that the success above did not come
    // from skipping the check.
    FTPProvider wrongCA(config(true), QStringLiteral("/"),
                        FTPCurlTools{QStringLiteral("/usr/bin/curl"), peer().otherCaFile()}, &m_defaults);
    EXPECT_EQ(errorOf([&] { wrongCA.connect(); }).kind(), Kind::connectionFailed);
    EXPECT_FALSE(wrongCA.isConnected());
}

TEST_F(FTPServerTest, MissingFolderAndRefusedMkdir)
{
    const auto provider = connected();
    EXPECT_EQ(errorOf([&] { drain(provider->ls(remote(QStringLiteral("nope")), false)); }),
              TessalError::notFound(remote(QStringLiteral("nope"))));
    // Owned by root: the server's user may not make anything inside.
    QDir().mkpath(local(QStringLiteral("locked")));
    EXPECT_EQ(errorOf([&] { provider->mkdir(remote(QStringLiteral("locked/x")), false); }),
              TessalError::permissionDenied(remote(QStringLiteral("locked/x"))));
    // Nothing called "gone" exists, yet the expected error is permissionDenied, not notFound.
    // Reading a folder, below, gives notFound in turn. Code that handles these errors cannot take
    // the kind as proof of whether the path exists.
    EXPECT_EQ(errorOf([&] { provider->rm(remote(QStringLiteral("gone")), false); }),
              TessalError::permissionDenied(remote(QStringLiteral("gone"))));
    EXPECT_EQ(errorOf([&] { provider->read(remote(QStringLiteral("locked"))); }),
              TessalError::notFound(remote(QStringLiteral("locked"))));
}

class FTPServerNames : public FTPServerTest, public ::testing::WithParamInterface<const char*>
{
};

// Each name survives the round: made, written, listed, read, renamed, removed.
TEST_P(FTPServerNames, ReachEveryOperation)
{
    const QString name = QString::fromUtf8(GetParam());
    const auto provider = connected();
    provider->mkdir(remote(name), false);
    // The folder and the file in it share the name, so it is tried both in the middle of a path
    // and at its end.
    const QString file = remote(name) + QLatin1Char('/') + name;
    provider->write(file, "content", false);
    const QList<FileItem> top = drain(provider->ls(m_remote, false));
    ASSERT_TRUE(named(top, name));
    EXPECT_TRUE(named(top, name)->isDirectory());
    ASSERT_TRUE(named(drain(provider->ls(remote(name), false)), name));
    EXPECT_EQ(provider->read(file), QByteArray("content"));
    EXPECT_EQ(provider->stat(file).size(), 7);
    EXPECT_TRUE(QFile::exists(local(name) + QLatin1Char('/') + name));
    provider->mv(file, file + QStringLiteral(" moved"), false, {});
    EXPECT_FALSE(provider->exists(file));
    EXPECT_TRUE(provider->exists(file + QStringLiteral(" moved")));
    // The folder still holds the moved file, so this removal has to be recursive.
    provider->rm(remote(name), true);
    EXPECT_FALSE(provider->exists(remote(name)));
    EXPECT_FALSE(QFile::exists(local(name)));
}

// Characters such as ';', '#' and '%' have a meaning of their own in URLs, a leading dash looks
// like a command-line option, and ";type=i" at the end of an FTP URL selects the transfer type.
// Tests are named by index because gtest does not accept such characters in test names.
INSTANTIATE_TEST_SUITE_P(Names, FTPServerNames,
                         ::testing::Values("with space", "semi;colon", "hash#tag", "déjà vu", "-leading",
                                           "per%cent", "type=a;type=i"),
                         [](const auto& info) { return std::to_string(info.index); });

TEST_F(FTPServerTest, CopyIsFilesOnlyAndWriteWithoutOverwriteKeepsTheTarget)
{
    const auto provider = connected();
    provider->write(remote(QStringLiteral("a")), "first", false);
    provider->cp(remote(QStringLiteral("a")), remote(QStringLiteral("b")), false, {});
    EXPECT_EQ(readAll(local(QStringLiteral("b"))), QByteArray("first"));
    EXPECT_EQ(errorOf([&] { provider->write(remote(QStringLiteral("b")), "second", false); }),
              TessalError::alreadyExists(remote(QStringLiteral("b"))));
    provider->write(remote(QStringLiteral("b")), "second", true);
    EXPECT_EQ(readAll(local(QStringLiteral("b"))), QByteArray("second"));
    provider->mkdir(remote(QStringLiteral("folder")), false);
    // Copying a folder fails with notFound for the source, the same answer that read() gives for a
    // folder, and not with an error about the target.
    EXPECT_EQ(errorOf([&] {
                  provider->cp(remote(QStringLiteral("folder")), remote(QStringLiteral("c")), false, {});
              }),
              TessalError::notFound(remote(QStringLiteral("folder"))));
}

TEST_F(FTPServerTest, RecursiveRemovalTakesHiddenEntries)
{
    const auto provider = connected();
    provider->mkdir(remote(QStringLiteral("t/u")), true);
    provider->write(remote(QStringLiteral("t/.hidden")), "h", false);
    provider->write(remote(QStringLiteral("t/u/f")), "f", false);
    // The folder holds u and .hidden, but this listing shows one entry. A recursive removal
    // working from such a listing would leave .hidden behind, and the server would then refuse to
    // remove the folder.
    EXPECT_EQ(drain(provider->ls(remote(QStringLiteral("t")), false)).size(), 1);
    // Without the recursive flag a folder is refused and its content stays, which the recursive
    // call below then relies on.
    EXPECT_EQ(errorOf([&] { provider->rm(remote(QStringLiteral("t")), false); }).kind(),
              Kind::permissionDenied);
    provider->rm(remote(QStringLiteral("t")), true);
    EXPECT_FALSE(QFile::exists(local(QStringLiteral("t"))));
}

// While curl moves the bytes, no process shows the password in its arguments.
TEST_F(FTPServerTest, TransfersReportProgressAndNeverShowThePassword)
{
    const QByteArray data = bulk(3 * 1024 * 1024);
    peer().putFile(local(QStringLiteral("big")), data);
    const auto provider = connected();
    // The scope is not handed to the provider; transfers pick up its token and throttle while it
    // exists. It lives to the end of the test and so covers both the download and the upload.
    TransferScope scope(std::make_shared<TransferCancellationToken>(),
                        std::make_shared<TransferThrottle>(4 << 20));
    QList<double> fractions;
    bool passwordSeen = false;
    const auto progress = [&](double fraction) {
        // The search runs at the first report of a transfer, while curl is still at work; once the
        // transfer is over there would be no process to look at. Limiting it to one report spares
        // a walk through /proc on each of the others.
        if (fractions.isEmpty())
            passwordSeen = anyCommandLineContains(FtpPeer::password().toUtf8());
        fractions.append(fraction);
    };
    const QString copy = m_dir(QStringLiteral("copy"));
    provider->download(remote(QStringLiteral("big")), copy, progress);
    EXPECT_EQ(readAll(copy), data);
    EXPECT_FALSE(passwordSeen);
    // Two reports at least: one on the way and the final 1.0. A single report at the end would not
    // count as progress.
    ASSERT_GE(fractions.size(), 2);
    EXPECT_EQ(fractions.last(), 1.0);

    // Emptying the list also arms the password search again, so the upload gets a check of its
    // own. It overwrites passwordSeen, whose value for the download has been checked by now.
    fractions.clear();
    provider->upload(copy, remote(QStringLiteral("back")), progress);
    EXPECT_EQ(readAll(local(QStringLiteral("back"))), data);
    EXPECT_FALSE(passwordSeen);
    EXPECT_EQ(fractions.last(), 1.0);
}

// A download cut off midway leaves the existing file as it was, and the
// next attempt starts afresh and ends with the server's bytes.
TEST_F(FTPServerTest, ACancelledDownloadLeavesTheExistingFileAlone)
{
    // Large and slow enough that curl is still writing when the cancel comes,
    // whatever burst its rate limit lets through first.
    const QByteArray data = bulk(16 * 1024 * 1024);
    peer().putFile(local(QStringLiteral("big")), data);
    const QString destination = m_dir.file(QStringLiteral("dest"), "the old file");
    const QString partial = destination + QStringLiteral(".qmpart");
    const auto provider = connected();
    {
        // Token and throttle live in this inner block so that the second download, after it, runs
        // neither cancelled nor slowed down.
        const auto token = std::make_shared<TransferCancellationToken>();
        // 16 MiB is 128 times this limit of 131072, which leaves plenty of time for a cancel in
        // the middle.
        TransferScope scope(token, std::make_shared<TransferThrottle>(128 * 1024));
        const TessalError error = errorOf([&] {
            provider->download(remote(QStringLiteral("big")), destination, [&](double fraction) {
                // Cancels once bytes have reached the disk and the transfer is not finished, so
                // the checks on the partial file below have something to find. A new QFileInfo on
                // each report reads the size afresh; a file that does not exist yet counts as 0.
                if (fraction < 1.0 && QFileInfo(partial).size() > 0)
                    token->cancel();
            });
        });
        EXPECT_EQ(error.kind(), Kind::operationCancelled);
    }
    EXPECT_EQ(readAll(destination), QByteArray("the old file"));
    // The partial file stays, marked as this server file's, for the next try.
    const qint64 kept = QFileInfo(partial).size();
    // Together the two bounds prove that the cut came midway: neither before the first byte nor
    // after the last.
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, data.size());

    provider->download(remote(QStringLiteral("big")), destination);
    EXPECT_EQ(readAll(destination), data);
    EXPECT_FALSE(QFile::exists(destination + QStringLiteral(".qmpart")));
}

class FTPServerMlsdTest : public FTPServerTest
{
protected:
    FtpPeer& peer() const override { return FtpPeer::pyftpd(); }
};

TEST_F(FTPServerMlsdTest, ListsWithMlsdInUtc)
{
    peer().putFile(local(QString::fromUtf8("déjà vu.txt")), "12345");
    // MLSD carries the time in UTC down to the second, here as 20200203040506. The comparisons
    // below can thus be exact, where the LIST test has to allow a minute.
    const QDateTime written(QDate(2020, 2, 3), QTime(4, 5, 6), QTimeZone::utc());
    setModificationTime(local(QString::fromUtf8("déjà vu.txt")), written);
    peer().makeFolder(m_remote.mid(1) + QStringLiteral("/sub dir"));
    const auto provider = connected();
    const QList<FileItem> items = drain(provider->ls(m_remote, false));
    ASSERT_EQ(items.size(), 2);
    const auto file = named(items, QString::fromUtf8("déjà vu.txt"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), 5);
    EXPECT_EQ(file->modificationDate(), written);
    EXPECT_EQ(provider->stat(file->path()).modificationDate(), written);
    const auto folder = named(items, QStringLiteral("sub dir"));
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->isDirectory());
}

// A partial file of another server file, or of this one before it changed,
// is no start for this download; without overwrite a file that is there
// by the end is kept.
TEST_F(FTPServerTest, APartialFileOfSomethingElseStartsAfreshAndNothingIsReplacedUnasked)
{
    peer().putFile(local(QStringLiteral("f")), "the server's bytes");
    const QString destination = m_dir(QStringLiteral("f"));
    // Planted without any mark of its origin. It has 19 bytes against the server file's 18 and
    // starts differently, so if any of it were kept, the comparison below would fail.
    const QString partial = m_dir.file(QStringLiteral("f.qmpart"), "XXXX from elsewhere");
    const auto provider = connected();
    provider->download(remote(QStringLiteral("f")), destination);
    EXPECT_EQ(readAll(destination), QByteArray("the server's bytes"));
    EXPECT_FALSE(QFile::exists(partial));

    m_dir.file(QStringLiteral("f"), "appeared meanwhile");
    // The last argument turns overwriting off. The error names the local destination, not the
    // remote file, because that is where the conflict lies.
    EXPECT_EQ(errorOf([&] { provider->download(remote(QStringLiteral("f")), destination, {}, false); }),
              TessalError::alreadyExists(destination));
    EXPECT_EQ(readAll(destination), QByteArray("appeared meanwhile"));
}

mode_t modeOf(const QString& path)
{
    struct stat status;
    // lstat looks at the entry itself and does not follow a link. The mask keeps the permission,
    // setuid, setgid and sticky bits and drops the file type: 0100755 becomes 0755. A path that
    // cannot be examined gives 0.
    return ::lstat(PathCodec::encode(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Finds temporary upload files by their prefix. The names start with a dot, so without
// QDir::Hidden the list would always be empty. The prefix has to match the one the provider uses,
// or the checks for an empty list prove nothing.
QStringList leftovers(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".qm-upload-*")},
                                  QDir::Files | QDir::Hidden | QDir::System);
}

// Both servers: vsftpd lists with LIST, pyftpdlib with MLSD; both set modes
// with SITE CHMOD.
class FTPServerReplaceTest : public FTPServerTest, public ::testing::WithParamInterface<const char*>
{
protected:
    FtpPeer& peer() const override
    {
        // The parameter is a const char*; comparing it with a std::string compares the text and
        // not the pointers. A value other than "vsftpd" selects pyftpd.
        return GetParam() == std::string("vsftpd") ? FtpPeer::vsftpd() : FtpPeer::pyftpd();
    }

    // Sets the mode with chmod after the file exists, since a mode given at creation would be cut
    // down by the umask.
    void putFile(const QString& name, const QByteArray& content, mode_t mode) const
    {
        peer().putFile(local(name), content);
        ::chmod(PathCodec::encode(local(name)).constData(), mode);
    }
};

// The file keeps its mode through upload() and write() alike, and no
// temporary file is left beside it.
TEST_P(FTPServerReplaceTest, AReplacedFileKeepsItsMode)
{
    // Two different modes, so that a fixed mode given to all new files could not pass both checks.
    putFile(QStringLiteral("script"), "#!/bin/sh\n", 0755);
    putFile(QStringLiteral("private"), "secret", 0640);
    const auto provider = connected();
    const QString source = m_dir.file(QStringLiteral("new"), "new content");
    provider->upload(source, remote(QStringLiteral("script")));
    provider->write(remote(QStringLiteral("private")), "new secret", true);
    EXPECT_EQ(readAll(local(QStringLiteral("script"))), QByteArray("new content"));
    EXPECT_EQ(modeOf(local(QStringLiteral("script"))), 0755u);
    EXPECT_EQ(readAll(local(QStringLiteral("private"))), QByteArray("new secret"));
    EXPECT_EQ(modeOf(local(QStringLiteral("private"))), 0640u);
    EXPECT_EQ(leftovers(m_local), QStringList());
}

// The upload reads from a pipe that the test feeds: once a megabyte has gone
// through it (the pipe holds 64 KiB), curl is sending into the server, and
// the cancel comes while the upload is still open.
TEST_P(FTPServerReplaceTest, AKilledUploadLeavesTheOldFileWhole)
{
    putFile(QStringLiteral("f"), "the old content", 0604);
    const auto provider = connected();
    const QString pipe = m_dir.fifo(QStringLiteral("pipe"));
    const auto token = std::make_shared<TransferCancellationToken>();
    // Written by the uploading thread and read after join(), which orders the two; no lock is
    // needed.
    std::optional<TessalError> failure;
    // Should the upload end before curl opens the pipe, this opening lets the
    // test's own go on (and its writes fail) instead of waiting for ever.
    std::signal(SIGPIPE, SIG_IGN);
    std::thread uploading([&] {
        TransferScope scope(token, nullptr);
        failure = errorOf([&] { provider->upload(pipe, remote(QStringLiteral("f")), [](double) {}); });
        ::close(::open(PathCodec::encode(pipe).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    });
    // Opening a pipe for writing blocks until someone opens it for reading, so this returns when
    // curl has started on the upload or when the thread's fallback opening comes.
    const int fd = ::open(PathCodec::encode(pipe).constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const QByteArray data = bulk(1024 * 1024);
    // Blocks until the whole megabyte is in the pipe. As the pipe holds 65536 bytes, the reader
    // must have taken at least 983040 of the 1048576 by the time this returns.
    const ssize_t wrote = ::write(fd, data.constData(), size_t(data.size()));
    // The cancel has to come before the close. Closing first would give curl a normal end of file,
    // and the upload could finish and replace the old file.
    token->cancel();
    ::close(fd);
    uploading.join();
    EXPECT_EQ(wrote, data.size());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), Kind::operationCancelled);
    EXPECT_EQ(readAll(local(QStringLiteral("f"))), QByteArray("the old content"));
    EXPECT_EQ(modeOf(local(QStringLiteral("f"))), 0604u);
    EXPECT_EQ(leftovers(m_local), QStringList());
}

TEST_P(FTPServerReplaceTest, WithoutOverwriteAnExistingFileIsAConflict)
{
    putFile(QStringLiteral("f"), "kept", 0644);
    const auto provider = connected();
    const QString source = m_dir.file(QStringLiteral("new"), "new content");
    EXPECT_EQ(errorOf([&] { provider->upload(source, remote(QStringLiteral("f")), {}, false); }),
              TessalError::alreadyExists(remote(QStringLiteral("f"))));
    EXPECT_EQ(errorOf([&] { provider->write(remote(QStringLiteral("f")), "new", false); }),
              TessalError::alreadyExists(remote(QStringLiteral("f"))));
    EXPECT_EQ(readAll(local(QStringLiteral("f"))), QByteArray("kept"));
    // The same call on a free name succeeds, which shows that the refusals above came from the
    // existing file and not from turning overwrite off.
    provider->upload(source, remote(QStringLiteral("g")), {}, false);
    EXPECT_EQ(readAll(local(QStringLiteral("g"))), QByteArray("new content"));
    EXPECT_EQ(leftovers(m_local), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Servers, FTPServerReplaceTest, ::testing::Values("vsftpd", "pyftpd"),
                         [](const auto& info) { return std::string(info.param); });

// vsftpd lists links as links: the bytes go through the link to its target,
// which keeps its other names.
TEST_F(FTPServerTest, ALinkIsWrittenInPlace)
{
    peer().putFile(local(QStringLiteral("target")), "old text");
    // The link text is relative, so it resolves to the file beside the link.
    ASSERT_EQ(::symlink("target", PathCodec::encode(local(QStringLiteral("link"))).constData()), 0);
    const auto provider = connected();
    ASSERT_TRUE(provider->stat(remote(QStringLiteral("link"))).isSymlink());
    provider->write(remote(QStringLiteral("link")), "new text", true);
    // Had the upload been renamed over the link, the link would now be a plain file and the target
    // would still hold the old text. Both checks together rule that out.
    EXPECT_EQ(QFileInfo(local(QStringLiteral("link"))).symLinkTarget(), local(QStringLiteral("target")));
    EXPECT_EQ(readAll(local(QStringLiteral("target"))), QByteArray("new text"));
}

// The server gives the file to the user that writes it and will not let us
// chmod a file of someone else: the file is still replaced whole by a
// rename, and the new one has the mode and owner the server gives new files.
TEST_F(FTPServerTest, AFileWhoseModeTheServerCannotSetIsReplacedWholeAllTheSame)
{
    // Created by the test process itself and not through peer().putFile, so it belongs to the
    // test's user. Mode 0666 still lets the server's user read and write it.
    const QString path = local(QStringLiteral("roots"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old");
    file.close();
    ::chmod(PathCodec::encode(path).constData(), 0666);
    const auto provider = connected();
    provider->write(remote(QStringLiteral("roots")), "new", true);
    EXPECT_EQ(readAll(path), QByteArray("new"));
    // Writing into the existing file would have kept its owner. A different owner shows that a new
    // file took its place.
    EXPECT_NE(QFileInfo(path).ownerId(), ::getuid());
    EXPECT_EQ(leftovers(m_local), QStringList());
}

// Names that text listings get wrong; each must reach its own file.
struct HardName
{
    const char* label;
    // Raw bytes and not a QString, because a file name need not be valid UTF-8; one of the values
    // below is not.
    QByteArray bytes;
};

class FTPServerMlsdNames : public FTPServerMlsdTest, public ::testing::WithParamInterface<HardName>
{
protected:
    // Writes the file under its exact bytes.
    void putExact(const QString& folder, const QByteArray& name, const QByteArray& content) const
    {
        // The name is appended as bytes after encoding the folder alone, so the file on disk gets
        // these bytes whatever PathCodec does with them.
        const QByteArray path = PathCodec::encode(folder) + '/' + name;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << path.constData();
        ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
        ::close(fd);
        peer().ownByUser(PathCodec::decode(path));
    }
};

QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// Like readAll, but takes the path as bytes and so depends on no decoding of the name. One read of
// up to 4096 bytes is enough: the test's content is at most 31 bytes, 11 of "content of " and 20
// of the name.
QByteArray readExact(const QByteArray& path)
{
    QByteArray content(4096, Qt::Uninitialized);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    const ssize_t got = fd < 0 ? -1 : ::read(fd, content.data(), size_t(content.size()));
    if (fd >= 0)
        ::close(fd);
    return got < 0 ? QByteArray("<missing>") : content.left(got);
}

// Sorting makes the result independent of the server's order. Duplicates are kept, so an entry
// listed twice fails a comparison.
QStringList namesOf(const QList<FileItem>& items)
{
    QStringList names;
    for (const FileItem& item : items)
        names.append(item.name());
    names.sort();
    return names;
}

TEST_P(FTPServerMlsdNames, ReachTheirOwnFileAndNoOther)
{
    // Everything below uses this decoded form, so the provider must turn it back into exactly the
    // original bytes to reach the file.
    const QString name = PathCodec::decode(GetParam().bytes);
    const QByteArray content = "content of " + GetParam().bytes.left(20);
    putExact(m_local, GetParam().bytes, content);
    putExact(m_local, "neighbour", "n");
    peer().makeFolder(m_remote.mid(1) + QStringLiteral("/sub"));
    const auto provider = connected();
    const QString path = remote(name);

    const QList<FileItem> items = drain(provider->ls(m_remote, true));
    EXPECT_EQ(namesOf(items), sorted({name, QStringLiteral("neighbour"), QStringLiteral("sub")}));
    ASSERT_TRUE(named(items, name));
    EXPECT_EQ(named(items, name)->size(), content.size());
    EXPECT_EQ(named(items, name)->path(), path);
    EXPECT_EQ(provider->stat(path).size(), content.size());
    EXPECT_EQ(provider->read(path), content);

    const QString moved = remote(QStringLiteral("sub/") + name);
    provider->mv(path, moved, false, {});
    EXPECT_FALSE(provider->exists(path));
    EXPECT_EQ(provider->read(moved), content);
    // Copies back to the old path, so the name now exists both in the folder and in sub, and the
    // steps below work on the one while the other is there.
    provider->cp(moved, path, false, {});
    EXPECT_EQ(provider->read(path), content);

    const QString copy = m_dir(QStringLiteral("down"));
    provider->download(path, copy);
    EXPECT_EQ(readAll(copy), content);
    // Frees the name for the upload, which runs without overwrite and would otherwise be a
    // conflict.
    provider->rm(path, false);
    provider->upload(copy, path, {}, false);
    EXPECT_EQ(provider->stat(path).size(), content.size());
    // Looks on disk under the original bytes. A name garbled the same way on upload and on stat
    // would pass the line above but not this one.
    EXPECT_EQ(readExact(PathCodec::encode(m_local) + '/' + GetParam().bytes), content);

    provider->rm(path, false);
    provider->rm(moved, false);
    // With both copies removed, the neighbour and sub must remain, which shows that the removals
    // hit nothing else.
    EXPECT_EQ(namesOf(drain(provider->ls(m_remote, true))),
              (QStringList{QStringLiteral("neighbour"), QStringLiteral("sub")}));
    EXPECT_EQ(readAll(local(QStringLiteral("neighbour"))), QByteArray("n"));
}

// "a -> b" is how ls prints a link, and the LsLine name is a whole ls row: taken for one, it would
// report 999 bytes where the file has 31. The bytes E9, 80 and FF in NotUtf8 form no valid UTF-8.
// 255 bytes is the longest file name Linux file systems commonly allow.
INSTANTIATE_TEST_SUITE_P(Names, FTPServerMlsdNames,
                         ::testing::Values(HardName{"Backslash", "back\\slash"}, HardName{"Arrow", "a -> b"},
                                           HardName{"LsLine", "-rw-r--r-- 1 u g 999 Jan  1  2020 fake.txt"},
                                           HardName{"Blanks", "  both ends  "},
                                           HardName{"LeadingDash", "-dash"},
                                           HardName{"NotUtf8", "caf\xE9 \x80\xFF.txt"},
                                           HardName{"Long", QByteArray(255, 'n')}),
                         [](const auto& info) { return std::string(info.param.label); });

// curl turns every CR and LF of a listing into a line end: the pieces of such
// a name are no entries, and the neighbours, even one named like a piece,
// list exactly once.
TEST_F(FTPServerMlsdTest, NamesWithLineBreaksOrTabsAreNotListed)
{
    // These files hold 6 bytes, the plain neighbours below 1, 2 and 3. The sizes thus tell whether
    // a listed "a" is the real file or the first piece of "a\nb".
    for (const char* name : {"a\nb", "c\rd", "tab\there", "end\n"})
        peer().putFile(local(QString::fromUtf8(name)), "broken");
    peer().putFile(local(QStringLiteral("a")), "1");
    peer().putFile(local(QStringLiteral("c")), "22");
    peer().putFile(local(QStringLiteral("end")), "333");
    const auto provider = connected();
    const QList<FileItem> items = drain(provider->ls(m_remote, true));
    ASSERT_EQ(namesOf(items), (QStringList{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("end")}));
    EXPECT_EQ(named(items, QStringLiteral("a"))->size(), 1);
    EXPECT_EQ(named(items, QStringLiteral("c"))->size(), 2);
    EXPECT_EQ(named(items, QStringLiteral("end"))->size(), 3);
    EXPECT_EQ(provider->stat(remote(QStringLiteral("c"))).size(), 2);
    // In FTP a line break ends a command, so a path containing one cannot be sent as a single
    // argument. It is refused as invalidPath, although a file of that name exists.
    EXPECT_EQ(errorOf([&] { provider->rm(remote(QStringLiteral("a\nb")), false); }),
              TessalError::invalidPath(remote(QStringLiteral("a\nb"))));
}

class FTPServerForgedRows : public FTPServerTest, public ::testing::WithParamInterface<const char*>
{
protected:
    FtpPeer& peer() const override
    {
        return GetParam() == std::string("vsftpd") ? FtpPeer::vsftpd() : FtpPeer::pyftpd();
    }
};

// The servers end rows with CR LF: a name holding a lone CR or LF lists as
// no row at all, never as the rows its tail is shaped like, and the
// neighbours named like its pieces list once, with their own sizes.
TEST_P(FTPServerForgedRows, ANameHoldingALineBreakListsNoRow)
{
    // The tail of the first name has the form of a LIST row and that of the second the form of an
    // MLSD row, each claiming 999 bytes. "trail\r" puts its CR directly before the row's own CR
    // LF, where trimming would turn it into "trail".
    for (const char* name : {"evil\n-rw-r--r-- 1 0 0 999 Jan 01 2020 forgedlist.txt",
                             "x\ntype=file;size=999;modify=20200101000000; forgedmlsd.txt", "car\rriage",
                             "trail\r", "lf\n", "\rlead"})
        peer().putFile(local(QString::fromUtf8(name)), "forged");
    peer().putFile(local(QStringLiteral("car")), "1");
    peer().putFile(local(QStringLiteral("trail")), "22");
    peer().putFile(local(QStringLiteral("evil")), "333");
    const auto provider = connected();
    const QList<FileItem> items = drain(provider->ls(m_remote, true));
    ASSERT_EQ(namesOf(items),
              (QStringList{QStringLiteral("car"), QStringLiteral("evil"), QStringLiteral("trail")}));
    EXPECT_EQ(named(items, QStringLiteral("car"))->size(), 1);
    EXPECT_EQ(named(items, QStringLiteral("trail"))->size(), 2);
    EXPECT_EQ(named(items, QStringLiteral("evil"))->size(), 3);
    // Looks the forged name up on its own as well, since a lookup of a single path has to reject
    // the false row just as the full listing does.
    EXPECT_FALSE(provider->exists(remote(QStringLiteral("forgedlist.txt"))));
    EXPECT_EQ(provider->stat(remote(QStringLiteral("trail"))).size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Servers, FTPServerForgedRows, ::testing::Values("vsftpd", "pyftpd"),
                         [](const auto& info) { return std::string(info.param); });

// The address goes to curl in brackets, and the server is reached on ::1.
TEST_F(FTPServerMlsdTest, ReachesAServerByItsIPv6Literal)
{
    // Port 0 means that the peer has no IPv6 address to listen on; the test is then skipped, not
    // failed.
    if (peer().ipv6Port() == 0)
        GTEST_SKIP() << "this machine has no IPv6 loopback";
    peer().putFile(local(QStringLiteral("six")), "over IPv6");
    // The address is given bare, without brackets; adding them is left to the provider.
    FTPProvider provider(FTPConnectionConfig{QStringLiteral("::1"), peer().ipv6Port(), FtpPeer::user(),
                                             FtpPeer::password(), false},
                         QStringLiteral("/"), {}, &m_defaults);
    provider.connect();
    EXPECT_TRUE(named(drain(provider.ls(m_remote, false)), QStringLiteral("six")));
    EXPECT_EQ(provider.read(remote(QStringLiteral("six"))), QByteArray("over IPv6"));
}

}  // namespace

}  // namespace ftpServerTest
