#include "TessalCore/core/DiagnosticLog.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "tests/support/SshdPeer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QTimeZone>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

using test::SshdPeer;

// The names every listing test meets: quotes, backslashes, blanks,
// brackets, a leading dash, non-ASCII and the longest name a folder takes.
// A name that is not UTF-8 (written by a system in Latin-1) comes back as
// its bytes in shell mode; sftp shows such bytes escaped, so an sftp-only
// server leaves it out here.
QStringList awkwardNames(bool shell)
{
    QStringList names{QStringLiteral("plain.txt"),   QStringLiteral("it's \"quoted\""),
                      QStringLiteral("back\\slash"), QStringLiteral(" two  spaces"),
                      QStringLiteral("a[1].txt"),    QStringLiteral("-x"),
                      QStringLiteral("ünïcödé ✓"),   QString(255, QLatin1Char('n'))};
    if (shell)
        names.append(PathCodec::decode("caf\xe9.txt"));
    return names;
}

void writeFile(const QString& path, const QByteArray& content)
{
    const int fd = ::open(PathCodec::encode(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
}

struct Mode
{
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
        ASSERT_EQ(m_sftp->shellExecWorks(), GetParam().shell);

        // One folder per test: ctest runs the tests of one server account at once.
        m_folderName = QStringLiteral("listing-")
            + QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name())
                  .replace(QLatin1Char('/'), QLatin1Char('-'));
        m_folder = m_peer.homeOf(user) + QLatin1Char('/') + m_folderName;
        ASSERT_EQ(::system(("rm -rf '" + PathCodec::encode(m_folder) + "'").constData()), 0);
        ASSERT_EQ(::mkdir(PathCodec::encode(m_folder).constData(), 0755), 0);
        for (const QString& name : awkwardNames(GetParam().shell))
            writeFile(m_folder + QLatin1Char('/') + name, "12345");
        writeFile(m_folder + QStringLiteral("/.hidden"), "");
        ASSERT_EQ(::mkdir(PathCodec::encode(m_folder + QStringLiteral("/sub")).constData(), 0700), 0);
        ASSERT_EQ(::symlink("plain.txt", PathCodec::encode(m_folder + QStringLiteral("/lnk")).constData()),
                  0);
        // Jan 5 2019 00:00 UTC: listed with a year, so read back to the minute.
        const utimbuf times{1546646400, 1546646400};
        ASSERT_EQ(::utime(PathCodec::encode(m_folder + QStringLiteral("/plain.txt")).constData(), &times), 0);
    }

    QList<FileItem> list(const QString& path, bool includeHidden)
    {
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
        ADD_FAILURE() << "listed " << path.toStdString();
        return TessalError::operationCancelled();
    }

    SshdPeer& m_peer = SshdPeer::shared();
    test::TempDir m_files;
    UserDefaults m_defaults{m_files(QStringLiteral("defaults.json"))};
    DiagnosticLog m_log{m_files(QStringLiteral("diagnostic.log")), &m_defaults};
    std::unique_ptr<SFTPProvider> m_sftp;
    QString m_folderName;
    QString m_folder;
};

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
    const QStringList names = awkwardNames(GetParam().shell);
    QSet<QString> expected(names.begin(), names.end());
    expected << QStringLiteral("sub") << QStringLiteral("lnk");
    EXPECT_EQ(namesOf(items), expected);
    for (const FileItem& item : items) {
        EXPECT_EQ(item.path(), m_folder + QLatin1Char('/') + item.name());
        EXPECT_EQ(item.isDirectory(), item.name() == QLatin1String("sub")) << item.name().toStdString();
        EXPECT_EQ(item.isSymlink(), item.name() == QLatin1String("lnk")) << item.name().toStdString();
        if (item.name() == QLatin1String("plain.txt")) {
            EXPECT_EQ(item.size(), 5);
            EXPECT_EQ(item.posixPermissions(), 0644);
            EXPECT_EQ(item.modificationDate(), QDateTime(QDate(2019, 1, 5), QTime(0, 0), QTimeZone::utc()));
        }
    }
}

TEST_P(SFTPServerListingTest, HiddenEntriesOnlyWhenAsked)
{
    EXPECT_FALSE(namesOf(list(m_folder, false)).contains(QStringLiteral(".hidden")));
    const QSet<QString> all = namesOf(list(m_folder + QLatin1Char('/'), true));
    EXPECT_TRUE(all.contains(QStringLiteral(".hidden")));
    EXPECT_FALSE(all.contains(QStringLiteral(".")));
    EXPECT_FALSE(all.contains(QStringLiteral("..")));
}

TEST_P(SFTPServerListingTest, ListsTheLoginFolder)
{
    EXPECT_TRUE(namesOf(list(QStringLiteral("~"), false)).contains(m_folderName));
}

TEST_P(SFTPServerListingTest, StatDescribesEachName)
{
    for (const QString& name : awkwardNames(GetParam().shell)) {
        const FileItem item = m_sftp->stat(m_folder + QLatin1Char('/') + name);
        EXPECT_EQ(item.name(), name);
        EXPECT_EQ(item.path(), m_folder + QLatin1Char('/') + name);
        EXPECT_EQ(item.size(), 5);
    }
    EXPECT_TRUE(m_sftp->stat(m_folder + QStringLiteral("/sub/")).isDirectory());
}

TEST_P(SFTPServerListingTest, ExistsAnswersForEachName)
{
    for (const QString& name : awkwardNames(GetParam().shell))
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
        EXPECT_EQ(error.path(), missing);
    }
}

TEST_P(SFTPServerListingTest, UnreadableFolderIsPermissionDenied)
{
    // Entered but not readable: the listing itself is refused (sftp's ls
    // ends with status 0 there, but without the folder's own entry).
    const QString locked = m_folder + QStringLiteral("/locked");
    ASSERT_EQ(::mkdir(PathCodec::encode(locked).constData(), 0), 0);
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
    EXPECT_FALSE(m_sftp->exists(m_folder));
}

INSTANTIATE_TEST_SUITE_P(Modes, SFTPServerListingTest,
                         ::testing::Values(Mode{"Shell", true}, Mode{"SftpOnly", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
