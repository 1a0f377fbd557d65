/*
 * Checks that no file named qm_askpass_* lies in the private temp folder while a transfer that
 * needed a password or passphrase is running. A case uploads 3 MiB under a cap of 1 MiB per
 * second, either through the provider's upload() or as an sftp batch. The progress callback lists
 * the folder whenever the reported fraction shows that the login is over and the transfer is not.
 * The listings gather in one list that must end up empty, and a count of the looks keeps the test
 * from passing when no report fell into that window.
 */
#include "TessalCore/sftp/PrivateTempFile.h"
#include "TessalCore/sftp/SFTPBatchOptions.h"
#include "TessalCore/sftp/SSHQuoting.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"
#include "TessalCore/transfer/TransferThrottle.h"
#include "tests/TessalCore/sftp/PeerAccount.h"
#include "tests/TessalCore/sftp/SFTPPeerSession.h"

#include <gtest/gtest.h>

#include <QDir>

#include <mutex>

namespace {

// A login that needed a secret, and a transfer slowed down so that it is
// still under way while the private temp folder is looked at.
struct SecretLoginCase
{
    const char* name;
    const char* user;
    enum class Run { sshPipe, sftpBatch } run;
    // The share sent from which ssh is past its login: the pipe counts what
    // it hands over, and more than a pipe holds must have gone to the
    // server; sftp's meter shows only once the session is up.
    double loggedInFrom;
};

class SFTPServerSecretFileTest : public ::testing::TestWithParam<SecretLoginCase>
{
protected:
    // With no folder to look in, the result is a list of one entry rather than an empty one, so
    // the comparisons with an empty list fail instead of passing unnoticed.
    static QStringList secretFiles()
    {
        const std::optional<QString> folder = PrivateTempFile::folder();
        if (!folder)
            return {QStringLiteral("<no private temp folder>")};
        // System adds what Files alone leaves out, such as sockets, FIFOs and broken links, so a
        // match that is not a plain file is listed too.
        return QDir(*folder).entryList({QStringLiteral("qm_askpass_*")},
                                       QDir::Files | QDir::Hidden | QDir::System);
    }
};

TEST_P(SFTPServerSecretFileTest, NoSecretFileWhileATransferRuns)
{
    test::PeerAccount account(QLatin1String(GetParam().user),
                              test::currentTestFolderName(QStringLiteral("sf-")));
    if (!account.failure().isEmpty())
        GTEST_SKIP() << account.failure().toStdString();
    test::TempDir local;
    const QString big = local.file(QStringLiteral("big"), test::randomBytes(3 * 1024 * 1024));
    const QString remote = account.path(QStringLiteral("big"));

    // Covers looks and seen together, so the callback may come from another thread than the one
    // that runs the test.
    std::mutex guard;
    int looks = 0;
    QStringList seen;
    const auto lookWhileUnderWay = [&](double fraction) {
        // With loggedInFrom at 0.5, a report of 0.4 is passed over and one of 0.6 leads to a look.
        // With 0, the first condition still drops a report of exactly 0. A report of 1 is dropped
        // because the transfer may be over by then.
        if (fraction <= 0 || fraction < GetParam().loggedInFrom || fraction >= 1)
            return;
        const std::lock_guard lock(guard);
        ++looks;
        seen << secretFiles();
    };
    // At this rate 3 MiB take about three seconds, which leaves room for reports between the two
    // ends.
    const TransferScope scope(std::make_shared<TransferCancellationToken>(),
                              std::make_shared<TransferThrottle>(1024 * 1024));
    if (GetParam().run == SecretLoginCase::Run::sshPipe) {
        account.provider().upload(big, remote, lookWhileUnderWay);
    } else {
        SFTPBatchOptions batch;
        batch.usePTY = true;
        batch.progress = lookWhileUnderWay;
        batch.progressTotalBytes = 3 * 1024 * 1024;
        batch.limitBytesPerSec = 1024 * 1024;
        const CommandResult result
            = account.provider().runSFTPCommands({QStringLiteral("progress"),
                                                  QStringLiteral("put ") + SSHQuoting::sftpPath(big)
                                                      + QLatin1Char(' ') + SSHQuoting::sftpPath(remote)},
                                                 batch);
        ASSERT_EQ(result.status, 0) << result.error.value_or(QString()).toStdString();
    }
    EXPECT_EQ(account.read(QStringLiteral("big")).size(), 3 * 1024 * 1024);
    EXPECT_GT(looks, 0) << "the transfer reported no progress while it ran";
    EXPECT_EQ(seen, QStringList());
    // Looks once more after the end, when nothing may be left behind either.
    EXPECT_EQ(secretFiles(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Logins, SFTPServerSecretFileTest,
    ::testing::Values(SecretLoginCase{"PasswordPipe", "qmpass", SecretLoginCase::Run::sshPipe, 0.5},
                      SecretLoginCase{"PasswordSftp", "qmpass", SecretLoginCase::Run::sftpBatch, 0},
                      SecretLoginCase{"PassphrasePipe", "qmkey", SecretLoginCase::Run::sshPipe, 0.5},
                      SecretLoginCase{"PassphraseSftp", "qmkey", SecretLoginCase::Run::sftpBatch, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
