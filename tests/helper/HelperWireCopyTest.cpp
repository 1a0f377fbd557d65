/*
 * Holds the application's AdminWire code and the helper's own message code to one wire format. The
 * first test encodes the same values on both sides and compares the bytes, the second feeds
 * records framed by the helper to the application's assembler, and the third checks which inputs
 * the application's decoder turns down. A change of encoding on one side alone fails here.
 */
#include "Quillmast/model/admin/AdminWire.h"

#include "helper/lib/HelperFraming.h"
#include "helper/lib/HelperMessages.h"
#include "helper/lib/HelperProtocol.h"

#include <QCborArray>

#include <gtest/gtest.h>

namespace {

// Arguments of each kind as the application sends them.
QCborValue sample(HelperArgumentKind kind)
{
    switch (kind) {
    // 0xff can't occur in UTF-8, so this path survives only if it travels as bytes, not as text.
    case HelperArgumentKind::path: return QCborValue(QByteArray("/r\xff\xc3\xa9oot/f"));
    case HelperArgumentKind::linkTarget: return QCborValue(QByteArray("../t"));
    // Over 65535 bytes, so the CBOR length takes its four-byte form.
    case HelperArgumentKind::bytes: return QCborValue(QByteArray(70000, 'x'));
    case HelperArgumentKind::text: return QCborValue(QStringLiteral("user.com.x"));
    // The largest unsigned 32-bit value, 2^32 - 1, which a signed 32-bit integer can't hold.
    case HelperArgumentKind::uid: return QCborValue(4294967295LL);
    case HelperArgumentKind::permissions: return QCborValue(01777);
    case HelperArgumentKind::boolean: return QCborValue(true);
    }
    return {};
}

TEST(HelperWireCopyTest, BothSidesEncodeEveryRequestAndReplyToTheSameBytes)
{
    const QByteArray token(32, '\x7f');
    qint64 id = 1;
    for (const HelperOperation& operation : HelperProtocol::operations()) {
        QCborArray arguments;
        for (HelperArgumentKind kind : operation.arguments)
            arguments.append(sample(kind));
        const QByteArray request = AdminWire::request(id, operation.selector, arguments, token);
        EXPECT_EQ(request, HelperMessages::request(id, operation.selector, arguments, token)) << qPrintable(operation.selector);
        // Both sides frame the same bytes, so a mismatch here lies in the framing, not the
        // encoding.
        EXPECT_EQ(AdminWire::records(request), HelperFraming::records(request));
        ++id;
    }
    // The last reply is larger than the 150000 bytes that fill three records in the next test, so
    // framing across records is compared too.
    const QList<QCborArray> replies{{true, QCborValue(QCborValue::Null)},
                                    {false, QStringLiteral("Operation not permitted")},
                                    {QStringLiteral("1.2.0")},
                                    {QCborValue(QByteArray(200000, 'y')), QCborValue(QCborValue::Null)}};
    for (const QCborArray& values : replies) {
        const QByteArray reply = AdminWire::reply(id, values);
        EXPECT_EQ(reply, HelperMessages::reply(id, values));
        EXPECT_EQ(AdminWire::records(reply), HelperFraming::records(reply));
    }
    // The helper takes an enum value where AdminWire takes the name as text; refusalName bridges
    // the two.
    for (auto why : {HelperMessages::Refusal::denied, HelperMessages::Refusal::dismissed,
                     HelperMessages::Refusal::invalid})
        EXPECT_EQ(AdminWire::refusal(id, HelperMessages::refusalName(why), QStringLiteral("why")),
                  HelperMessages::refusal(id, why, QStringLiteral("why")));
    EXPECT_EQ(AdminWire::hello(token), HelperMessages::hello(token));
}

TEST(HelperWireCopyTest, TheApplicationReassemblesWhatTheHelperFrames)
{
    const QByteArray message = HelperMessages::reply(7, {QCborValue(QByteArray(150000, 'z')), QCborValue()});
    AdminMessageAssembler assembler;
    const QList<QByteArray> records = HelperFraming::records(message);
    // An assertion, because at(2) below needs the third record.
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(assembler.add(records.at(0)), AdminMessageAssembler::State::needsMore);
    EXPECT_EQ(assembler.add(records.at(1)), AdminMessageAssembler::State::needsMore);
    EXPECT_EQ(assembler.add(records.at(2)), AdminMessageAssembler::State::complete);
    EXPECT_EQ(assembler.takeMessage(), message);
    // After takeMessage the same assembler starts on a new message, and these bytes break it at
    // once instead of asking for more.
    EXPECT_EQ(assembler.add(QByteArray("\xff\xff\xff\xff", 4)), AdminMessageAssembler::State::broken);
}

TEST(HelperWireCopyTest, TheApplicationReadsOnlyAWholeMap)
{
    const QByteArray reply = HelperMessages::reply(7, {true});
    const std::optional<QCborMap> read = AdminWire::decode(reply);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->value(QStringLiteral("reply")).toArray(), QCborArray{true});
    // A map whose first key is a tagged array cut short: Qt's decoder left a
    // value behind that crashed when read (found by fuzzing).
    const QByteArray cutShort = QByteArray::fromHex("a2d7969bf5e57265706c7982f5f6");
    // Besides the cut map: a whole map with one byte after it, an array, no bytes, and a map head
    // that announces one pair but ends there.
    for (const QByteArray& message :
         {cutShort, reply + '\0', QCborValue(QCborArray{1}).toCbor(), QByteArray(), QByteArray("\xa1", 1)})
        EXPECT_FALSE(AdminWire::decode(message)) << message.toHex().constData();
}

}  // namespace
