#include "TessalCore/core/PathCodec.h"
#include "TessalCore/process/ProcessRunner.h"
#include "TessalCore/sftp/AskpassFile.h"
#include "TessalCore/sftp/SSHTools.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <sys/stat.h>

namespace {

struct PromptCase
{
    const char* name;
    QString prompt;
    bool answered;
    // The answer ends the login's need of the secret: its file is gone.
    bool spends;
};

class AskpassPrompts : public ::testing::TestWithParam<PromptCase>
{
};

// ssh runs qm-askpass with its prompt; only this run's own prompts get the
// secret, and the target's own prompt takes the file with it.
TEST_P(AskpassPrompts, AnswersOnlySshsOwnPromptsForThisConnection)
{
    const QString askpass = SSHTools::bundledAskpass();
    ASSERT_FALSE(askpass.isEmpty()) << "qm-askpass is not built beside the tests";
    test::TempDir temp;
    const QString longKey = QStringLiteral("/k/") + QString(120, QLatin1Char('x'));
    const AskpassFile secret(temp.path(), QStringLiteral("pa$$ word"), QStringLiteral("alice@db.example"),
                             {QStringLiteral("/keys/id_ed25519"), longKey}, {QStringLiteral("/keys/jump")});
    ProcessRequest request;
    request.program = askpass;
    request.arguments = {GetParam().prompt};
    request.environment = secret.environment(askpass);
    const ProcessResult result = ProcessRunner::run(request);
    if (GetParam().answered) {
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.standardOutput, QByteArray("pa$$ word\n"));
    } else {
        EXPECT_NE(result.exitCode, 0);
        EXPECT_TRUE(result.standardOutput.isEmpty());
    }
    EXPECT_EQ(QFileInfo::exists(secret.path()), !GetParam().spends);
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, AskpassPrompts,
    ::testing::Values(
        PromptCase{"TargetPassword", QStringLiteral("alice@db.example's password: "), true, true},
        PromptCase{"KeyboardInteractive", QStringLiteral("(alice@db.example) Password: "), true, true},
        PromptCase{"OwnKeyPassphrase", QStringLiteral("Enter passphrase for key '/keys/id_ed25519': "), true,
                   true},
        PromptCase{"LongKeyCutLikeSsh",
                   QStringLiteral("Enter passphrase for key '/k/") + QString(97, QLatin1Char('x'))
                       + QStringLiteral("': "),
                   true, true},
        PromptCase{"JumpKeyPassphraseKeepsTheFile", QStringLiteral("Enter passphrase for key '/keys/jump': "),
                   true, false},
        PromptCase{"JumpHostPassword", QStringLiteral("bob@bastion's password: "), false, false},
        PromptCase{"MerelyContainsTarget", QStringLiteral("evil alice@db.example's password: "), false,
                   false},
        PromptCase{"RemoteOutputAsking", QStringLiteral("Please type alice@db.example's password: again"),
                   false, false},
        PromptCase{"OtherKey", QStringLiteral("Enter passphrase for key '/keys/other': "), false, false},
        PromptCase{"HostKeyQuestion",
                   QStringLiteral("Are you sure you want to continue connecting (yes/no/[fingerprint])? "),
                   false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AskpassFile, HoldsTheSecretReadableByTheUserOnlyAndGoesAway)
{
    test::TempDir temp;
    QString path;
    {
        const AskpassFile secret(temp.path(), QStringLiteral("s"), QStringLiteral("u@h"), {});
        path = secret.path();
        struct stat info;
        ASSERT_EQ(::stat(PathCodec::encode(path).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        const auto environment = secret.environment(QStringLiteral("/x/qm-askpass"));
        for (const auto& [name, value] : environment)
            EXPECT_NE(value, QStringLiteral("s")) << name.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(Askpass, RefusesASecretFileOthersCanRead)
{
    const QString askpass = SSHTools::bundledAskpass();
    ASSERT_FALSE(askpass.isEmpty());
    test::TempDir temp;
    const QString file = temp.file(QStringLiteral("secret"), QByteArray("s\0u@h", 5));
    ::chmod(PathCodec::encode(file).constData(), 0644);
    ProcessRequest request;
    request.program = askpass;
    request.arguments = {QStringLiteral("u@h's password: ")};
    request.environment = {{QStringLiteral("QM_ASKPASS_FILE"), file}};
    const ProcessResult result = ProcessRunner::run(request);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_TRUE(result.standardOutput.isEmpty());
}

}  // namespace
