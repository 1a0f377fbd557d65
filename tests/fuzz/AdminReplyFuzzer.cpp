// Feeds arbitrary bytes to the application's reader of the helper's
// records, cut where the first byte says, as packets would be: a finished
// message is exactly as long as its records said, and reading it as CBOR
// never crashes.

#include "Quillmast/model/admin/AdminWire.h"

#include "tests/fuzz/FuzzSeeds.h"

#include <QCborMap>
#include <QCborValue>
#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace admin_reply_fuzzer {

QList<QByteArray> seeds()
{
    QList<QByteArray> result;
    for (const QByteArray& message :
         {AdminWire::hello(QByteArray(32, 't')), AdminWire::reply(1, {true, QCborValue(QCborValue::Null)}),
          AdminWire::reply(2, {QStringLiteral("1.2.0")}),
          AdminWire::refusal(3, "dismissed", "The prompt was closed")}) {
        QByteArray stream("\xff");
        for (const QByteArray& record : AdminWire::records(message))
            stream += record;
        result.append(stream);
    }
    return result;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds(seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype recordSize = input.isEmpty() ? 1 : 1 + quint8(input.at(0)) * 64;
    AdminMessageAssembler assembler;
    qsizetype stated = -1;
    for (qsizetype at = 1; at < input.size(); at += recordSize) {
        const QByteArray record = input.mid(at, recordSize);
        if (stated < 0 && record.size() >= 4)
            stated = qFromBigEndian<quint32>(record.constData());
        const auto state = assembler.add(record);
        if (state == AdminMessageAssembler::State::broken)
            return 0;
        if (state == AdminMessageAssembler::State::complete) {
            const QByteArray message = assembler.takeMessage();
            if (message.size() != stated)
                std::abort();
            if (const std::optional<QCborMap> map = AdminWire::decode(message))
                map->value(QStringLiteral("reply")).toArray();
            stated = -1;
        }
    }
    return 0;
}

}  // namespace admin_reply_fuzzer
