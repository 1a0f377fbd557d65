/*
 * Runs the SFTP subsystem client against a shell script that plays back prepared packets, and
 * checks what reaches the callbacks and the run's result. A test first builds the whole stream of
 * answers, then queues requests on the client, then calls serve(), which carries the conversation
 * and returns a CommandResult. Because the answers are fixed in advance, their ids must match the
 * order in which the client numbers its requests. One table feeds malformed streams, and the last
 * covers how typed paths become remote ones.
 */
#include "TessalCore/sftp/SFTPSubsystemClient.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/sftp/SSHToolRun.h"
#include "tests/support/SFTPPackets.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace sftpSubsystemClientTest {

namespace {

namespace packets = test::SFTPPackets;

const packets::Entry kDot{".", 4096, S_IFDIR | 0755, 1};
// The name holds a line break followed by text shaped like an ls line, so a client that split
// listings into lines would report a second file called "fake".
const packets::Entry kForged{"x\n-rw-r--r-- 1 a a 999 Jan  1  2020 fake", 5, S_IFREG | 0644, 2};
// The byte 0xe9 alone is not valid UTF-8, so names are compared as raw bytes.
const packets::Entry kLatin1{"caf\xe9", 3, S_IFREG | 0600, 3};

// A stand-in for ssh carrying the subsystem: it writes the given answers at
// once, then reads its input to the end, as a server waits for requests.
class ScriptedServer
{
public:
    explicit ScriptedServer(const QByteArray& answers)
        : m_answers(m_folder.file(QStringLiteral("answers"), answers))
    {
    }

    // The argument "server" becomes $0 of the script, which makes the answers file $1. The second
    // cat keeps the process alive until its input is closed.
    SSHToolRun run(const QString& script = QStringLiteral("cat \"$1\"; cat >/dev/null")) const
    {
        SSHToolRun run;
        run.program = QStringLiteral("/bin/sh");
        run.arguments = {QStringLiteral("-c"), script, QStringLiteral("server"), m_answers};
        run.idleTimeout = std::chrono::seconds(30);
        return run;
    }

private:
    // Must stay declared before m_answers, whose initializer creates a file in this folder.
    test::TempDir m_folder;
    QString m_answers;
};

// Id 1 answers the open with a handle, 2 and 3 bring names, 4 ends the reading with status 1 (end
// of file), 5 answers the close and 6 the lstat.
TEST(SFTPSubsystemClientTest, ListsAFolderAndStatsAnItemInOneConversation)
{
    // Requests are numbered from 1: OPENDIR, READDIR, READDIR, CLOSE, LSTAT.
    const ScriptedServer server(packets::version() + packets::handle(1, "h")
                                + packets::names(2, {kDot, kForged}) + packets::names(3, {kLatin1})
                                + packets::status(4, 1, "End of file") + packets::status(5, 0, "")
                                + packets::attrs(6, kLatin1));
    SFTPSubsystemClient client;
    QList<QByteArray> names;
    std::optional<SFTPSubsystemClient::Outcome> listed;
    std::optional<SFTPAttributes> stated;
    client.listFolder(
        "dir", [&](const SFTPName& name) { names << name.name; },
        [&](const SFTPSubsystemClient::Outcome& outcome) {
            listed = outcome;
            // Queued from a callback: the same login serves it.
            client.lstat("dir/caf\xe9",
                         [&](const SFTPSubsystemClient::Outcome& end, const SFTPAttributes& attributes) {
                             EXPECT_TRUE(end.succeeded());
                             stated = attributes;
                         });
        });
    const CommandResult result = client.serve(server.run());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(names, (QList<QByteArray>{kDot.name, kForged.name, kLatin1.name}));
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->succeeded());
    ASSERT_TRUE(stated);
    EXPECT_EQ(stated->size, 3u);
}

TEST(SFTPSubsystemClientTest, AFailedOpenEndsTheListingWithTheServersStatus)
{
    const ScriptedServer server(packets::version()
                                + packets::status(1, SFTPReply::permissionDenied, "Permission denied"));
    SFTPSubsystemClient client;
    std::optional<SFTPSubsystemClient::Outcome> listed;
    client.listFolder(
        "locked", [](const SFTPName&) { ADD_FAILURE() << "an entry"; },
        [&](const SFTPSubsystemClient::Outcome& outcome) { listed = outcome; });
    // A refused folder is still a proper answer, so the run itself ends with status 0 and the
    // refusal is carried in the outcome.
    EXPECT_EQ(client.serve(server.run()).status, 0);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->code, quint32(SFTPReply::permissionDenied));
}

struct BrokenCase
{
    const char* label;
    QByteArray answers;
};

class SFTPSubsystemClientBrokenTest : public ::testing::TestWithParam<BrokenCase>
{
};

TEST_P(SFTPSubsystemClientBrokenTest, EndsTheRunWithoutCallingBack)
{
    const ScriptedServer server(GetParam().answers);
    SFTPSubsystemClient client;
    client.listFolder(
        "dir", [](const SFTPName&) { ADD_FAILURE() << "an entry"; },
        [](const SFTPSubsystemClient::Outcome&) { ADD_FAILURE() << "an end"; });
    const CommandResult result = client.serve(server.run());
    EXPECT_EQ(result.status, -1);
    EXPECT_FALSE(result.error.value_or(QString()).isEmpty());
}

// The client's first request has id 1, so a handle for id 7 fits nothing. A length of 0 leaves no
// room even for the packet's type. The truncated packet announces one name, gives "a" and stops
// before its attributes.
INSTANTIATE_TEST_SUITE_P(
    Servers, SFTPSubsystemClientBrokenTest,
    ::testing::Values(BrokenCase{"NoVersionFirst", packets::handle(1, "h")},
                      BrokenCase{"AnswerOutOfOrder", packets::version() + packets::handle(7, "h")},
                      BrokenCase{"BadLength", packets::version() + packets::uint32(0)},
                      BrokenCase{"NamesForOpendir", packets::version() + packets::names(1, {kDot})},
                      BrokenCase{"TruncatedEntry",
                                 packets::version() + packets::handle(1, "h")
                                     + packets::packet(104,
                                                       packets::uint32(2) + packets::uint32(1)
                                                           + packets::string("a"))}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SFTPSubsystemClientTest, ALoginThatFailsIsTheToolsOwnResult)
{
    // The answers stay empty because the script passed to run() does not read them: it writes to
    // stderr and exits with 255, and both must show in the result.
    const ScriptedServer server({});
    SFTPSubsystemClient client;
    client.lstat("x", [](const SFTPSubsystemClient::Outcome&, const SFTPAttributes&) { ADD_FAILURE(); });
    const CommandResult result
        = client.serve(server.run(QStringLiteral("echo 'Permission denied (publickey).' >&2; exit 255")));
    EXPECT_EQ(result.status, 255);
    EXPECT_TRUE(result.error.value_or(QString()).contains(QStringLiteral("Permission denied")));
}

struct PathCase
{
    const char* path;
    // No value means that the path must be refused with a TessalError.
    std::optional<QByteArray> remote;
};

class SFTPSubsystemRemotePathTest : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(SFTPSubsystemRemotePathTest, LoginFolderIsWhereTheSubsystemStarts)
{
    const QString path = QString::fromUtf8(GetParam().path);
    if (!GetParam().remote) {
        EXPECT_THROW(SFTPSubsystemClient::remotePath(path), TessalError);
        return;
    }
    EXPECT_EQ(SFTPSubsystemClient::remotePath(path), *GetParam().remote);
}

// "~", "~/" and an empty path all become ".", and "~/a b" loses its prefix without gaining quotes.
// The absolute path passes unchanged, dash included, while a line feed or carriage return is
// refused.
INSTANTIATE_TEST_SUITE_P(Paths, SFTPSubsystemRemotePathTest,
                         ::testing::Values(PathCase{"~", QByteArray(".")}, PathCase{"~/", QByteArray(".")},
                                           PathCase{"", QByteArray(".")},
                                           PathCase{"~/a b", QByteArray("a b")},
                                           PathCase{"/srv/-x", QByteArray("/srv/-x")},
                                           PathCase{"a\nb", std::nullopt}, PathCase{"a\rb", std::nullopt}));

}  // namespace

}  // namespace sftpSubsystemClientTest
