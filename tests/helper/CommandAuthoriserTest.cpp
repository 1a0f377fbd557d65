/*
 * Checks how CommandAuthoriser turns a run of pkcheck into the helper's answer. A test gives the
 * service a script in pkcheck's place, or a path to no program, connects a client, reads the hello
 * and then sends a request to create a folder. The outcome is read from the reply, from the folder
 * that was or was not made, and from the arguments the script wrote down. The hello comes before
 * the request in each test.
 */
#include "tests/helper/HelperTestClient.h"
#include "tests/helper/HelperTestService.h"

#include "helper/lib/CommandAuthoriser.h"
#include "helper/lib/HelperConstants.h"

#include "tests/support/TempDir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

namespace {

const QString createDirectory = QStringLiteral("createDirectoryWithPath:permissions:recursive:reply:");

// A helper whose authoriser is a script standing in for pkcheck: it keeps
// its arguments and exits as told.
class CommandAuthoriserTest : public ::testing::Test
{
protected:
    test::TempDir m_dir;

    // The script first writes its arguments, one on a line, to the file that arguments() reads,
    // then runs body. Both values go into one arg() call, so a percent sign in either is not taken
    // for a place marker.
    QString standIn(const QString& body)
    {
        const QString script = m_dir.file(QStringLiteral("pkcheck"),
                                          QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n%2\n")
                                              .arg(m_dir(QStringLiteral("arguments")), body)
                                              .toUtf8());
        ::chmod(QFile::encodeName(script).constData(), 0755);
        return script;
    }
    // Empty when the script has not run. An empty argument would be dropped along with the last
    // line break, so the list would come out shorter.
    QStringList arguments()
    {
        QFile file(m_dir(QStringLiteral("arguments")));
        return file.open(QIODevice::ReadOnly)
            ? QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
            : QStringList();
    }
};

TEST_F(CommandAuthoriserTest, PassesPkcheckTheProcessTheActionAndTheDetails)
{
    test::HelperTestService service(std::make_shared<test::StandInCallerCheck>(),
                                    std::make_shared<CommandAuthoriser>(standIn(QStringLiteral("exit 0"))));
    test::HelperTestClient client(service.socketPath());
    ASSERT_TRUE(client.readHello());
    const QString target = m_dir(QStringLiteral("made"));
    client.call(createDirectory, {target.toUtf8(), 0750, false});
    // The process is the test itself, as service and client run inside it. The mode 0750 is
    // expected in octal digits and the flag as a word.
    const QStringList expected{QStringLiteral("--action-id"),
                               HelperConstants::authorizationRightName,
                               QStringLiteral("--process"),
                               QStringLiteral("%1,").arg(getpid()),
                               QStringLiteral("--allow-user-interaction"),
                               QStringLiteral("--detail"),
                               QStringLiteral("operation"),
                               createDirectory,
                               QStringLiteral("--detail"),
                               QStringLiteral("path"),
                               target,
                               QStringLiteral("--detail"),
                               QStringLiteral("permissions"),
                               QStringLiteral("750"),
                               QStringLiteral("--detail"),
                               QStringLiteral("recursive"),
                               QStringLiteral("false")};
    QStringList got = arguments();
    ASSERT_EQ(got.size(), expected.size()) << got.join(QLatin1Char(' ')).toStdString();
    // pkcheck takes the process as pid, start time and uid. The uid is checked here, then the
    // field is cut to its first part, as the start time differs from run to run: "4242,98765,0"
    // becomes "4242,".
    EXPECT_TRUE(got.at(3).endsWith(QStringLiteral(",%1").arg(getuid())));
    got[3] = got.at(3).section(QLatin1Char(','), 0, 0) + QLatin1Char(',');
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(QFileInfo(target).isDir());
}

struct ExitCase
{
    const char* name;
    int exitCode;
    const char* refused;  // null: allowed
};

class CommandAuthoriserExit : public CommandAuthoriserTest, public ::testing::WithParamInterface<ExitCase>
{
};

TEST_P(CommandAuthoriserExit, TakesTheExitStatusAsTheAnswer)
{
    test::HelperTestService service(
        std::make_shared<test::StandInCallerCheck>(),
        std::make_shared<CommandAuthoriser>(standIn(QStringLiteral("exit %1").arg(GetParam().exitCode))));
    test::HelperTestClient client(service.socketPath());
    ASSERT_TRUE(client.readHello());
    const QString target = m_dir(QStringLiteral("made"));
    const QCborMap reply = client.call(createDirectory, {target.toUtf8(), 0, false});
    if (GetParam().refused) {
        EXPECT_EQ(reply.value(QStringLiteral("refused")).toString(), QLatin1String(GetParam().refused));
        EXPECT_FALSE(QFileInfo::exists(target));
    } else {
        // The first element of the reply is the operation's success.
        EXPECT_TRUE(reply.value(QStringLiteral("reply")).toArray().at(0).toBool());
    }
}

// Of these cases, exit 0 alone allows and 3 alone counts as dismissed; 1, 2 and 127, the shell's
// status for a command it cannot find, are denials.
INSTANTIATE_TEST_SUITE_P(Pkcheck, CommandAuthoriserExit,
                         ::testing::Values(ExitCase{"Allowed", 0, nullptr}, ExitCase{"Denied", 1, "denied"},
                                           ExitCase{"NotAuthorisedNoAgent", 2, "denied"},
                                           ExitCase{"Dismissed", 3, "dismissed"},
                                           ExitCase{"NotFound", 127, "denied"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandAuthoriserTest, DeniesWhenTheAuthoriserCannotRun)
{
    // Here there is no exit status at all, since the path leads to no program; that must also end
    // as a denial.
    test::HelperTestService service(
        std::make_shared<test::StandInCallerCheck>(),
        std::make_shared<CommandAuthoriser>(m_dir(QStringLiteral("no-such-program"))));
    test::HelperTestClient client(service.socketPath());
    ASSERT_TRUE(client.readHello());
    EXPECT_EQ(client.call(createDirectory, {m_dir(QStringLiteral("made")).toUtf8(), 0, false})
                  .value(QStringLiteral("refused"))
                  .toString(),
              QStringLiteral("denied"));
}

TEST_F(CommandAuthoriserTest, EndsTheQuestionAndRunsNothingWhenTheClientLeaves)
{
    // The script replaces itself with cat, so no second process keeps the fifo's reading end open
    // once the authoriser's child is ended.
    const QString fifo = m_dir.fifo(QStringLiteral("prompt"));
    // The stand-in holds the prompt open until it is ended.
    test::HelperTestService service(
        std::make_shared<test::StandInCallerCheck>(),
        std::make_shared<CommandAuthoriser>(standIn(QStringLiteral("exec cat '%1' >/dev/null").arg(fifo))));
    test::HelperTestClient client(service.socketPath());
    ASSERT_TRUE(client.readHello());
    const QString target = m_dir(QStringLiteral("made"));
    // Sent without waiting for a reply, since the client has to leave while the question is still
    // open.
    client.sendRequest(createDirectory, {target.toUtf8(), 0, false}, client.token());
    // Opening blocks until the stand-in reads: the question is being asked.
    const UniqueFd prompt(::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(prompt.isValid());
    client.close();
    // No events are asked for because poll reports POLLERR regardless; on a fifo's writing end it
    // means that no reader is left.
    pollfd ended{prompt.get(), 0, 0};
    ASSERT_EQ(::poll(&ended, 1, -1), 1);
    EXPECT_TRUE(ended.revents & POLLERR) << "the stand-in was ended";
    EXPECT_FALSE(QFileInfo::exists(target));
}

}  // namespace
