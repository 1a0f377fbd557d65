/*
 * Checks what both ends of the connection must agree on, without opening a socket: the error
 * codes, the table of operations, and the framing that cuts a message into records and puts it
 * together again. The framing tests feed records to an assembler by hand and look at the state it
 * reports after each one.
 */
#include "helper/lib/HelperProtocol.h"
#include "helper/lib/HelperConstants.h"
#include "helper/lib/HelperError.h"
#include "helper/lib/HelperFraming.h"

#include <QSet>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// 1 and 7 are valid codes, and 0 and 8 lie just outside them. An unknown code gives no error value
// at all instead of some default.
TEST(HelperError, IsBuiltFromItsCodesOnly)
{
    EXPECT_EQ(HelperErrors::fromCode(0), std::nullopt);
    EXPECT_EQ(HelperErrors::fromCode(8), std::nullopt);
    EXPECT_EQ(HelperErrors::fromCode(7), HelperError::connectionFailed);
    EXPECT_EQ(HelperErrors::fromCode(1), HelperError::authorizationFailed);
    EXPECT_EQ(HelperErrors::localizedDescription(HelperError::connectionFailed),
              QStringLiteral("Failed to connect to helper"));
    EXPECT_EQ(HelperErrors::localizedDescription(HelperError::commandFailed),
              QStringLiteral("Command execution failed"));
}

TEST(HelperProtocol, ServesSixteenOperationsAndAsksBeforeAllButVersionAndStatus)
{
    EXPECT_EQ(HelperConstants::bundleIdentifier, HelperConstants::machServiceName);
    const QList<HelperOperation>& operations = HelperProtocol::operations();
    ASSERT_EQ(operations.size(), 16);
    QSet<QString> selectors;
    for (qsizetype i = 0; i < operations.size(); ++i) {
        // An operation's place in the table must equal its enum value, so a new one has to go to
        // the same position in both.
        EXPECT_EQ(int(operations.at(i).op), i);
        // A selector has one colon for each argument and one for the reply:
        // "readFileWithPath:reply:" has two colons and one argument.
        EXPECT_EQ(operations.at(i).selector.count(QLatin1Char(':')), operations.at(i).arguments.size() + 1);
        // Compares addresses, so find must return the entry in the table and not a copy.
        EXPECT_EQ(HelperProtocol::find(operations.at(i).selector), &operations.at(i));
        selectors.insert(operations.at(i).selector);
        EXPECT_EQ(HelperProtocol::needsAuthorisation(operations.at(i).op),
                  operations.at(i).op != HelperOp::getVersion && operations.at(i).op != HelperOp::getStatus);
    }
    EXPECT_EQ(selectors.size(), 16);
    // The name must match in full; without "WithReply:" it is unknown.
    EXPECT_EQ(HelperProtocol::find(QStringLiteral("getVersion")), nullptr);
}

TEST(HelperFraming, CutsAMessageIntoRecordsAndGathersItAgain)
{
    // Two full records' worth and 5 bytes more, which makes three records. The bytes vary (0, 7,
    // 14 and so on) so that a lost or shifted piece would show.
    QByteArray message(2 * HelperConstants::maxRecordSize + 5, '\0');
    for (qsizetype i = 0; i < message.size(); ++i)
        message[i] = char(i * 7);
    const QList<QByteArray> records = HelperFraming::records(message);
    ASSERT_EQ(records.size(), 3);
    // The first record opens with the length in big-endian order, and it counts the message
    // without these four bytes.
    EXPECT_EQ(qFromBigEndian<quint32>(records.at(0).constData()), quint32(message.size()));
    HelperMessageAssembler assembler;
    EXPECT_EQ(assembler.add(records.at(0)), HelperMessageAssembler::State::needsMore);
    EXPECT_EQ(assembler.add(records.at(1)), HelperMessageAssembler::State::needsMore);
    EXPECT_EQ(assembler.add(records.at(2)), HelperMessageAssembler::State::complete);
    EXPECT_EQ(assembler.takeMessage(), message);
    // An empty message still needs one record to carry its length of 0. The same assembler takes
    // it, so takeMessage must have made it ready for the next message.
    const QList<QByteArray> empty = HelperFraming::records({});
    EXPECT_EQ(assembler.add(empty.at(0)), HelperMessageAssembler::State::complete);
    EXPECT_TRUE(assembler.takeMessage().isEmpty());
}

TEST(HelperFraming, BreaksOnRecordsItCannotTake)
{
    QByteArray tooLong(4, '\0');
    qToBigEndian<quint32>(HelperConstants::maxMessageSize + 1, tooLong.data());
    QByteArray past(4, '\0');
    qToBigEndian<quint32>(1, past.data());
    // In turn: a record one byte over the limit, one too short to hold the length, a length over
    // the message limit, and two bytes where one was announced. Each gets a fresh assembler, so no
    // failure carries over.
    for (const QByteArray& record :
         {QByteArray(HelperConstants::maxRecordSize + 1, 'x'), QByteArray("abc"), tooLong, past + "xy"}) {
        HelperMessageAssembler assembler;
        EXPECT_EQ(assembler.add(record), HelperMessageAssembler::State::broken);
        EXPECT_FALSE(assembler.failure().isEmpty());
    }
}

}  // namespace
