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

#include <sys/stat.h>
#include <utime.h>

namespace {

using test::FtpPeer;
using Kind = TessalError::Kind;

using test::drain;
using test::errorOf;

std::optional<FileItem> named(const QList<FileItem>& items, const QString& name)
{
    for (const FileItem& item : items) {
        if (item.name() == name)
            return item;
    }
    return std::nullopt;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void setModificationTime(const QString& path, const QDateTime& time)
{
    const utimbuf times{time.toSecsSinceEpoch(), time.toSecsSinceEpoch()};
    ::utime(PathCodec::encode(path).constData(), &times);
}

// Whether any process's argument list holds the text.
bool anyCommandLineContains(const QByteArray& text)
{
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        entry.toInt(&isPid);
        if (isPid && readAll(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline")).contains(text))
            return true;
    }
    return false;
}

QByteArray bulk(qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char((i * 7919) >> 3);
    return data;
}

class FTPServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!peer().isRunning())
            QM_PEER_DID_NOT_START(peer().failure());
        const QString name
            = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name())
                  .replace(QLatin1Char('/'), QLatin1Char('_'));
        m_local = peer().makeFolder(name);
        m_remote = QLatin1Char('/') + name;
    }

    virtual FtpPeer& peer() const { return FtpPeer::vsftpd(); }

    FTPConnectionConfig config(bool tls = false, const QString& password = FtpPeer::password()) const
    {
        return FTPConnectionConfig{peer().host(), peer().port(), FtpPeer::user(), password, tls};
    }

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

    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    QString m_local;
    QString m_remote;
};

TEST_F(FTPServerTest, ListsBothDateFormsOfList)
{
    peer().putFile(local(QStringLiteral("recent.txt")), "abc");
    peer().putFile(local(QStringLiteral("old.txt")), "abcd");
    setModificationTime(local(QStringLiteral("old.txt")),
                        QDateTime(QDate(2019, 5, 4), QTime(12, 0), QTimeZone::utc()));
    peer().makeFolder(m_remote.mid(1) + QStringLiteral("/sub"));
    const auto provider = connected();
    const QList<FileItem> items = drain(provider->ls(m_remote, false));
    ASSERT_EQ(items.size(), 3);
    const auto recent = named(items, QStringLiteral("recent.txt"));
    ASSERT_TRUE(recent);
    EXPECT_EQ(recent->size(), 3);
    EXPECT_EQ(recent->path(), remote(QStringLiteral("recent.txt")));
    const QDateTime written = QFileInfo(local(QStringLiteral("recent.txt"))).lastModified();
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
    provider->rm(remote(name), true);
    EXPECT_FALSE(provider->exists(remote(name)));
    EXPECT_FALSE(QFile::exists(local(name)));
}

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
    EXPECT_EQ(drain(provider->ls(remote(QStringLiteral("t")), false)).size(), 1);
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
    TransferScope scope(std::make_shared<TransferCancellationToken>(),
                        std::make_shared<TransferThrottle>(4 << 20));
    QList<double> fractions;
    bool passwordSeen = false;
    const auto progress = [&](double fraction) {
        if (fractions.isEmpty())
            passwordSeen = anyCommandLineContains(FtpPeer::password().toUtf8());
        fractions.append(fraction);
    };
    const QString copy = m_dir(QStringLiteral("copy"));
    provider->download(remote(QStringLiteral("big")), copy, progress);
    EXPECT_EQ(readAll(copy), data);
    EXPECT_FALSE(passwordSeen);
    ASSERT_GE(fractions.size(), 2);
    EXPECT_EQ(fractions.last(), 1.0);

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
        const auto token = std::make_shared<TransferCancellationToken>();
        TransferScope scope(token, std::make_shared<TransferThrottle>(128 * 1024));
        const TessalError error = errorOf([&] {
            provider->download(remote(QStringLiteral("big")), destination, [&](double fraction) {
                if (fraction < 1.0 && QFileInfo(partial).size() > 0)
                    token->cancel();
            });
        });
        EXPECT_EQ(error.kind(), Kind::operationCancelled);
    }
    EXPECT_EQ(readAll(destination), QByteArray("the old file"));
    EXPECT_FALSE(QFile::exists(destination + QStringLiteral(".qmpart")));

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

}  // namespace
