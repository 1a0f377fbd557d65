#include "TessalCore/sftp/PrivateKeyFile.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/process/ProcessRunner.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <utime.h>

namespace privateKeyFileTest {

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A key made by ssh-keygen: type "ed25519", "rsa" (OpenSSH format) or
// "pem" (legacy PEM RSA), with a passphrase when one is given.
QString makeKey(test::TempDir& dir, const QString& name, const QString& type, const QString& passphrase)
{
    const QString path = dir(name);
    ProcessRequest request;
    request.program = QStringLiteral("ssh-keygen");
    request.arguments = {QStringLiteral("-q"),
                         QStringLiteral("-N"),
                         passphrase,
                         QStringLiteral("-f"),
                         path,
                         QStringLiteral("-t"),
                         type == QLatin1String("pem") ? QStringLiteral("rsa") : type};
    if (type == QLatin1String("pem"))
        request.arguments << QStringLiteral("-m") << QStringLiteral("PEM") << QStringLiteral("-b")
                          << QStringLiteral("1024");
    ProcessRunner::run(request);
    return path;
}

struct KeyCase
{
    const char* name;
    QString type;
    QString passphrase;
    bool encrypted;
};

class EncryptedKeyTable : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(EncryptedKeyTable, RecognisesKeysThatNeedAPassphrase)
{
    test::TempDir dir;
    const KeyCase& c = GetParam();
    EXPECT_EQ(PrivateKeyFile::isEncrypted(makeKey(dir, QStringLiteral("key"), c.type, c.passphrase)),
              c.encrypted);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, EncryptedKeyTable,
    ::testing::Values(KeyCase{"Ed25519Plain", QStringLiteral("ed25519"), QString(), false},
                      KeyCase{"Ed25519WithPassphrase", QStringLiteral("ed25519"), QStringLiteral("phrase"),
                              true},
                      KeyCase{"RsaWithPassphrase", QStringLiteral("rsa"), QStringLiteral("phrase"), true},
                      KeyCase{"PemWithPassphrase", QStringLiteral("pem"), QStringLiteral("phrase"), true},
                      KeyCase{"PemPlain", QStringLiteral("pem"), QString(), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrivateKeyFile, UnreadableOrMalformedKeysNeedNoPassphrase)
{
    test::TempDir dir;
    EXPECT_FALSE(PrivateKeyFile::isEncrypted(dir(QStringLiteral("missing"))));
    EXPECT_FALSE(PrivateKeyFile::isEncrypted(
        dir.file(QStringLiteral("bad"),
                 "-----BEGIN OPENSSH PRIVATE KEY-----\n!!!\n-----END OPENSSH PRIVATE KEY-----\n")));
    EXPECT_FALSE(PrivateKeyFile::isEncrypted(QString()));
}

TEST(PrivateKeyFile, KeyWithWindowsLineEndingsIsGivenAsARepairedPrivateCopy)
{
    test::TempDir dir;
    test::TempDir temp;
    const QString key = makeKey(dir, QStringLiteral("key"), QStringLiteral("ed25519"), QString());
    const QByteArray clean = readAll(key);
    QByteArray windows = clean;
    windows.replace("\n", "\r\n");
    windows.chop(2);
    const QString damaged = dir.file(QStringLiteral("windows"), windows);

    PrivateKeyFile file(damaged);
    const std::optional<QString> copy = file.effectivePath(temp.path());
    ASSERT_TRUE(copy);
    EXPECT_NE(*copy, damaged);
    EXPECT_TRUE(QFileInfo(*copy).fileName().startsWith(QStringLiteral("qm_key_")));
    EXPECT_EQ(readAll(*copy), clean);
    struct stat info;
    ASSERT_EQ(::stat(PathCodec::encode(*copy).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(file.effectivePath(temp.path()), copy);

    file.cleanup();
    EXPECT_FALSE(QFileInfo::exists(*copy));
    const std::optional<QString> again = file.effectivePath(temp.path());
    ASSERT_TRUE(again);
    EXPECT_NE(*again, *copy);
}

TEST(PrivateKeyFile, CleanKeyIsUsedInPlace)
{
    test::TempDir dir;
    test::TempDir temp;
    const QString key = makeKey(dir, QStringLiteral("key"), QStringLiteral("ed25519"), QString());
    PrivateKeyFile file(key);
    EXPECT_EQ(file.effectivePath(temp.path()), key);
    EXPECT_FALSE(PrivateKeyFile(QString()).effectivePath(temp.path()));
    EXPECT_EQ(PrivateKeyFile(dir(QStringLiteral("missing"))).effectivePath(temp.path()),
              dir(QStringLiteral("missing")));
}

TEST(PrivateKeyFile, RepairAddsTheMissingFinalLineFeed)
{
    test::TempDir dir;
    const auto repaired = PrivateKeyFile::repaired(dir.file(QStringLiteral("k"), "abc"));
    ASSERT_TRUE(repaired);
    EXPECT_EQ(repaired->bytes, QByteArray("abc\n"));
    EXPECT_TRUE(repaired->changed);
    EXPECT_FALSE(PrivateKeyFile::repaired(dir.file(QStringLiteral("ok"), "abc\n"))->changed);
}

TEST(PrivateKeyFile, StaleSweepRemovesOnlyOldFilesOfOurPrefixes)
{
    test::TempDir temp;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto age = [&](const QString& path, qint64 seconds) {
        const qint64 when = now.toSecsSinceEpoch() - seconds;
        const utimbuf times{time_t(when), time_t(when)};
        ::utime(PathCodec::encode(path).constData(), &times);
        return path;
    };
    const QString fresh = age(temp.file(QStringLiteral("qm_key_fresh")), 59 * 60);
    const QString old = age(temp.file(QStringLiteral("qm_key_old")), 61 * 60);
    const QString oldBatch = age(temp.file(QStringLiteral("qm_sftp_x.batch")), 2 * 3600);
    const QString other = age(temp.file(QStringLiteral("qm_read_x")), 2 * 3600);
    temp.file(QStringLiteral("qm_askpass_dir/askpass"));
    const QString oldFolder = age(temp(QStringLiteral("qm_askpass_dir")), 2 * 3600);

    PrivateKeyFile::removeStaleTempFiles(temp.path(), now);
    EXPECT_TRUE(QFileInfo::exists(fresh));
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_FALSE(QFileInfo::exists(oldBatch));
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_FALSE(QFileInfo::exists(oldFolder));
}

}  // namespace

}  // namespace privateKeyFileTest
