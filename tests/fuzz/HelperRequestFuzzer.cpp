// Feeds arbitrary bytes to the helper's readers of a client's messages: cut
// into records, gathered by the message assembler, each finished message
// read as a request. A request it accepts must match its operation's
// arguments, so the helper's accessors can take them without checks.
// AddressSanitizer and UndefinedBehaviorSanitizer turn any read outside a
// buffer or overflow into a crash.

#include "helper/lib/HelperFraming.h"
#include "helper/lib/HelperMessages.h"
#include "helper/lib/HelperRequestReader.h"

#include "tests/fuzz/FuzzSeeds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace helper_request_fuzzer {

void checkRequest(const QByteArray& message)
{
    const HelperRequestRead read = HelperRequestReader::read(message);
    if (!read.request)
        return;
    const HelperOperation& operation = HelperProtocol::operation(read.request->op);
    if (read.request->arguments.size() != operation.arguments.size() || !read.invalid.isEmpty())
        std::abort();
}

QList<QByteArray> seeds()
{
    const QByteArray token(32, 't');
    QList<QByteArray> result;
    for (const QByteArray& message :
         {HelperMessages::request(1, QStringLiteral("getVersionWithReply:"), {}, token),
          HelperMessages::request(2, QStringLiteral("chownWithPath:uid:gid:recursive:reply:"),
                                  {QByteArray("/tmp/x"), 1000, 1000, true}, token),
          HelperMessages::request(3, QStringLiteral("writeFileWithPath:data:permissions:reply:"),
                                  {QByteArray("/tmp/x"), QByteArray("data"), 0644}, token),
          HelperMessages::request(4, QStringLiteral("setACLWithPath:aclString:reply:"),
                                  {QByteArray("/tmp/x"), QStringLiteral("u::rw-")}, token)}) {
        QByteArray stream("\xff");
        for (const QByteArray& record : HelperFraming::records(message))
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
    // The first byte chooses where the records are cut, as packets would be.
    const qsizetype recordSize = input.isEmpty() ? 1 : 1 + quint8(input.at(0)) * 64;
    HelperMessageAssembler assembler;
    for (qsizetype at = 1; at < input.size(); at += recordSize) {
        const auto state = assembler.add(input.mid(at, recordSize));
        if (state == HelperMessageAssembler::State::broken)
            return 0;
        if (state == HelperMessageAssembler::State::complete)
            checkRequest(assembler.takeMessage());
    }
    checkRequest(input);
    return 0;
}

}  // namespace helper_request_fuzzer
