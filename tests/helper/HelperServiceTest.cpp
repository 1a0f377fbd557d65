#include "tests/helper/HelperTestClient.h"
#include "tests/helper/HelperTestService.h"

#include "helper/lib/ClientRequirement.h"
#include "helper/lib/HelperConstants.h"
#include "helper/lib/HelperFraming.h"
#include "helper/lib/HelperMessages.h"

#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using test::HelperTestClient;

class HelperService : public ::testing::Test
{
protected:
    std::shared_ptr<test::StandInCallerCheck> m_check = std::make_shared<test::StandInCallerCheck>();
    std::shared_ptr<test::StandInAuthoriser> m_authoriser = std::make_shared<test::StandInAuthoriser>();
    test::TempDir m_dir;
    // Optional so that a test can end the service early. Declared last, it is also destroyed
    // first, before the temp folder its operations work in.
    std::optional<test::HelperTestService> m_service{std::in_place, m_check, m_authoriser};

    // Reads the hello before handing the client out: it brings the token that requests need, and
    // left unread it would be taken for the first reply.
    HelperTestClient connected()
    {
        HelperTestClient client(m_service->socketPath());
        EXPECT_TRUE(client.readHello());
        return client;
    }
};

TEST_F(HelperService, GreetsWithATokenAndAnswersInOrder)
{
    HelperTestClient client = connected();
    EXPECT_EQ(
        client.call(QStringLiteral("getVersionWithReply:"), {}).value(QStringLiteral("reply")).toArray(),
        QCborArray{HelperConstants::helperVersion});
    const QCborMap status = client.call(QStringLiteral("getStatusWithReply:"), {})
                                .value(QStringLiteral("reply"))
                                .toArray()
                                .at(0)
                                .toMap();
    EXPECT_EQ(status.size(), 5);
    EXPECT_TRUE(status.value(QStringLiteral("running")).toBool());
    // The service runs inside the test process, so the pid and uid it reports are the test's own.
    EXPECT_EQ(status.value(QStringLiteral("pid")).toInteger(), getpid());
    EXPECT_EQ(status.value(QStringLiteral("euid")).toInteger(), geteuid());
    EXPECT_TRUE(m_authoriser->asked().isEmpty()) << "version and status need no authorisation";
}

// A token seen on one connection must be of no use on another.
TEST_F(HelperService, GivesEachConnectionItsOwnToken)
{
    HelperTestClient one = connected();
    HelperTestClient other = connected();
    EXPECT_NE(one.token(), other.token());
}

TEST_F(HelperService, ClosesAConnectionWhoseRequestCarriesAnotherToken)
{
    HelperTestClient client = connected();
    const QString target = m_dir(QStringLiteral("made"));
    QByteArray wrong = client.token();
    // Flipping one bit keeps the length, so the token has to be compared by content to be told
    // apart.
    wrong[0] = char(wrong.at(0) ^ 1);
    client.sendRequest(QStringLiteral("createDirectoryWithPath:permissions:recursive:reply:"),
                       {target.toUtf8(), 0, false}, wrong);
    // A wrong token gets no reply, just a closed connection, and the request stops there: the
    // authoriser is not asked and no folder appears.
    EXPECT_TRUE(client.isClosedByHelper());
    EXPECT_TRUE(m_authoriser->asked().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(HelperService, AsksTheAuthoriserWithTheOperationAndItsArguments)
{
    HelperTestClient client = connected();
    const QString target = m_dir(QStringLiteral("made"));
    const QCborMap reply = client.call(QStringLiteral("createDirectoryWithPath:permissions:recursive:reply:"),
                                       {target.toUtf8(), 0755, true});
    EXPECT_EQ(reply.value(QStringLiteral("reply")).toArray(),
              (QCborArray{true, QCborValue(QCborValue::Null)}));
    ASSERT_EQ(m_authoriser->asked().size(), 1);
    const HelperAuthorisationRequest asked = m_authoriser->asked().at(0);
    EXPECT_EQ(asked.pid, getpid());
    EXPECT_EQ(asked.uid, getuid());
    EXPECT_GT(asked.startTime, 0u);
    // The authoriser is told what the user is to approve, in this order: the operation, then its
    // arguments as text. The mode is written in octal, so 0755 reads "755" and not 493.
    const QList<QPair<QString, QString>> expected{
        {QStringLiteral("operation"), QStringLiteral("createDirectoryWithPath:permissions:recursive:reply:")},
        {QStringLiteral("path"), target},
        {QStringLiteral("permissions"), QStringLiteral("755")},
        {QStringLiteral("recursive"), QStringLiteral("true")}};
    EXPECT_EQ(asked.details, expected);
}

// Both verdicts lead to a reply with the matching word in "refused" and a message, and the folder
// is not made. They stay distinct so that a client can tell a denial from a user who closed the
// dialog.
TEST_F(HelperService, RefusesWhatTheAuthoriserDeniesOrTheUserDismisses)
{
    for (const auto& [verdict, refused] :
         {std::pair(HelperVerdict::denied, "denied"), std::pair(HelperVerdict::dismissed, "dismissed")}) {
        m_authoriser->m_verdict = verdict;
        HelperTestClient client = connected();
        const QString target = m_dir(QStringLiteral("refused"));
        const QCborMap reply
            = client.call(QStringLiteral("createDirectoryWithPath:permissions:recursive:reply:"),
                          {target.toUtf8(), 0, false});
        EXPECT_EQ(reply.value(QStringLiteral("refused")).toString(), QLatin1String(refused));
        EXPECT_FALSE(reply.value(QStringLiteral("message")).toString().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(target));
    }
}

TEST_F(HelperService, ClosesTheConnectionOfACallerTheCheckRefuses)
{
    m_check->m_refusal = QStringLiteral("another program");
    HelperTestClient client(m_service->socketPath());
    // The socket does accept the connection, because the caller can be checked only once it is
    // there. The refusal shows as a hello that never comes.
    ASSERT_TRUE(client.isConnected());
    EXPECT_FALSE(client.readHello());
    EXPECT_TRUE(m_authoriser->asked().isEmpty());
}

// Messages the helper cannot take: answered "invalid" while the connection
// goes on.
struct InvalidRequest
{
    // Becomes the end of the test's name, where GoogleTest allows no spaces or dashes.
    const char* name;
    QCborMap request;
};

class HelperServiceInvalid : public HelperService, public ::testing::WithParamInterface<InvalidRequest>
{
};

TEST_P(HelperServiceInvalid, AnswersInvalidAndGoesOn)
{
    HelperTestClient client = connected();
    QCborMap request = GetParam().request;
    // The token is known only after connecting, so it is added here and not in the list of cases.
    // That leaves the named defect as the one thing wrong with each request.
    request.insert(QStringLiteral("token"), client.token());
    client.sendMessage(request.toCborValue().toCbor());
    const QCborMap reply = client.readReply();
    EXPECT_EQ(reply.value(QStringLiteral("refused")).toString(), QStringLiteral("invalid"));
    EXPECT_FALSE(reply.value(QStringLiteral("message")).toString().isEmpty());
    EXPECT_TRUE(m_authoriser->asked().isEmpty());
    // A valid call on the same connection proves that the invalid one neither closed it nor left
    // it out of step.
    EXPECT_EQ(
        client.call(QStringLiteral("getVersionWithReply:"), {}).value(QStringLiteral("reply")).toArray(),
        QCborArray{HelperConstants::helperVersion});
}

// Supplies a valid id, so that a case built with it fails on its operation or arguments alone.
QCborMap request(const QCborValue& op, const QCborValue& arguments)
{
    return {{QStringLiteral("id"), 7}, {QStringLiteral("op"), op}, {QStringLiteral("args"), arguments}};
}

// The types must match exactly: a path sent as text and a flag sent as 1 are invalid, not
// converted. Numbers have ranges as well: 0x10000 is 65536, one more than 16 bits hold, and a uid
// may not be -1.
INSTANTIATE_TEST_SUITE_P(
    Frames, HelperServiceInvalid,
    ::testing::Values(
        InvalidRequest{"NoId",
                       QCborMap{{QStringLiteral("op"), QStringLiteral("getVersionWithReply:")},
                                {QStringLiteral("args"), QCborArray{}}}},
        InvalidRequest{"NoOp", QCborMap{{QStringLiteral("id"), 1}, {QStringLiteral("args"), QCborArray{}}}},
        InvalidRequest{"UnknownOp", request(QStringLiteral("formatDiskWithReply:"), QCborArray{})},
        InvalidRequest{"TooFewArguments", request(QStringLiteral("readFileWithPath:reply:"), QCborArray{})},
        InvalidRequest{"ArgumentsNotAList",
                       request(QStringLiteral("readFileWithPath:reply:"), QByteArray("/x"))},
        InvalidRequest{
            "PathAsText",
            request(QStringLiteral("readFileWithPath:reply:"), QCborArray{QStringLiteral("/etc/shadow")})},
        InvalidRequest{
            "FlagAsNumber",
            request(QStringLiteral("removeItemWithPath:recursive:reply:"), QCborArray{QByteArray("/x"), 1})},
        InvalidRequest{"PermissionsTooWide",
                       request(QStringLiteral("chmodWithPath:permissions:recursive:reply:"),
                               QCborArray{QByteArray("/x"), 0x10000, false})},
        InvalidRequest{"NegativeUid",
                       request(QStringLiteral("chownWithPath:uid:gid:recursive:reply:"),
                               QCborArray{QByteArray("/x"), -1, 0, false})}),
    [](const auto& info) { return std::string(info.param.name); });

// Streams the helper cannot follow: closed without an answer.
TEST_F(HelperService, ClosesOnARecordAboveItsLimit)
{
    HelperTestClient client = connected();
    // One byte over the limit is enough.
    client.sendRecord(QByteArray(HelperConstants::maxRecordSize + 1, 'x'));
    EXPECT_TRUE(client.isClosedByHelper());
}

// The record holds the four length bytes and no content, so the service must decide on the stated
// length alone, without waiting for data or making room for it.
TEST_F(HelperService, ClosesOnALengthAboveTheMessageLimit)
{
    HelperTestClient client = connected();
    QByteArray record(4, '\0');
    qToBigEndian<quint32>(HelperConstants::maxMessageSize + 1, record.data());
    client.sendRecord(record);
    EXPECT_TRUE(client.isClosedByHelper());
}

TEST_F(HelperService, ClosesOnBytesPastTheStatedLength)
{
    HelperTestClient client = connected();
    QByteArray record(4, '\0');
    // States 2 bytes and brings 3. Taking the third as the start of another message would put the
    // stream out of step.
    qToBigEndian<quint32>(2, record.data());
    client.sendRecord(record + "abc");
    EXPECT_TRUE(client.isClosedByHelper());
}

TEST_F(HelperService, ClosesOnAMessageThatIsNotCbor)
{
    HelperTestClient client = connected();
    // Length and content agree here, so the framing passes and the failure lies in decoding the
    // message.
    client.sendMessage(QByteArray("\xff\xff\xff", 3));
    EXPECT_TRUE(client.isClosedByHelper());
}

// An operation may start only once its whole message has arrived. The first record alone already
// names the operation and the path, or part of them, yet nothing may come of it.
TEST_F(HelperService, DoesNothingForAMessageCutOffByADisconnect)
{
    HelperTestClient client = connected();
    const QString target = m_dir(QStringLiteral("made"));
    // The content fills two records by itself, so the first record can hold only part of the
    // message.
    const QByteArray message = HelperMessages::request(
        1, QStringLiteral("writeFileWithPath:data:permissions:reply:"),
        {target.toUtf8(), QByteArray(2 * HelperConstants::maxRecordSize, 'x'), 0}, client.token());
    client.sendRecord(HelperFraming::records(message).at(0));
    client.close();
    // The helper goes on serving others; the message cut off never runs.
    HelperTestClient next = connected();
    EXPECT_EQ(next.call(QStringLiteral("getVersionWithReply:"), {}).value(QStringLiteral("id")).toInteger(),
              1);
    EXPECT_TRUE(m_authoriser->asked().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(target));
}

// Unlike the callback in the operations test, a real disconnect falls at no fixed point of the
// copy, so the test accepts either outcome.
TEST_F(HelperService, LeavesNoTemporaryCopyWhenTheClientLeavesDuringACopy)
{
    // Makes 20 folders of 50 files, 1000 in all, to keep the copy busy while the client goes.
    for (int folder = 0; folder < 20; ++folder) {
        for (int file = 0; file < 50; ++file)
            m_dir.file(QStringLiteral("tree/%1/%2").arg(folder).arg(file), "x");
    }
    {
        // The inner block ends the client's life right after sending, without reading a reply.
        HelperTestClient client = connected();
        client.sendRequest(
            QStringLiteral("copyItemWithSource:destination:overwrite:reply:"),
            {m_dir(QStringLiteral("tree")).toUtf8(), m_dir(QStringLiteral("copy")).toUtf8(), false},
            client.token());
    }
    // The service ends its connections when it goes: the copy is over, one way or the other.
    m_service.reset();
    const QStringList left
        = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Either the copy was stopped and left nothing, or it finished under its proper name. A hidden
    // temporary entry would match neither list.
    EXPECT_TRUE(left == QStringList{QStringLiteral("tree")}
                || left == (QStringList{QStringLiteral("copy"), QStringLiteral("tree")}))
        << left.join(QLatin1Char(' ')).toStdString();
}

TEST_F(HelperService, TakesAMessageSpreadOverManyRecords)
{
    HelperTestClient client = connected();
    const QString file = m_dir(QStringLiteral("large"));
    // More than three records' worth, so the request must be put together from several records on
    // the way in, and the reply split again on the way out.
    const QByteArray content(3 * HelperConstants::maxRecordSize + 17, 'q');
    const QCborMap written = client.call(QStringLiteral("writeFileWithPath:data:permissions:reply:"),
                                         {file.toUtf8(), content, 0600});
    EXPECT_TRUE(written.value(QStringLiteral("reply")).toArray().at(0).toBool());
    const QCborMap read = client.call(QStringLiteral("readFileWithPath:reply:"), {file.toUtf8()});
    EXPECT_EQ(read.value(QStringLiteral("reply")).toArray().at(0).toByteArray(), content);
}

TEST_F(HelperService, ServesAClientAfterTheLastOneLeft)
{
    // Drops the only client there is; the service must go on listening.
    connected().close();
    HelperTestClient again = connected();
    EXPECT_EQ(again.call(QStringLiteral("getVersionWithReply:"), {}).value(QStringLiteral("id")).toInteger(),
              1);
}

// The real caller check against this very test process.
TEST(HelperServiceCallerCheck, ServesTheRecordedProgramAndClosesOnAnyOther)
{
    auto authoriser = std::make_shared<test::StandInAuthoriser>();
    // The caller check is given a program's path to compare with. Client and service share this
    // process, so its own executable is the one that must pass.
    const QString self = QCoreApplication::applicationFilePath();
    {
        // The inner block ends this service before the next one starts.
        test::HelperTestService service(std::make_shared<ClientRequirement>(self), authoriser);
        HelperTestClient client(service.socketPath());
        ASSERT_TRUE(client.readHello()) << "the test program itself is the client";
    }
    // The same client again, but now another program is on record, so no hello may arrive.
    test::HelperTestService service(std::make_shared<ClientRequirement>(QStringLiteral(QM_HELPER_BINARY)),
                                    authoriser);
    HelperTestClient client(service.socketPath());
    EXPECT_FALSE(client.readHello());
}

}  // namespace
