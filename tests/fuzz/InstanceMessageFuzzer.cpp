// Feeds arbitrary bytes to the reader of the single-instance hand-over
// frame. A frame it takes whole must stay within the bounds, write back to
// the same bytes and read as unfinished with its last byte missing.

#include "Quillmast/model/app/InstanceMessage.h"

#include "tests/fuzz/FuzzSeeds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds(
        {InstanceMessage::encode({QStringLiteral("/home/ada/Documents"), QStringLiteral("--new-window")}),
         InstanceMessage::encode({}),
         InstanceMessage::encode({QString::fromUtf8("/tmp/caf\xc3\xa9 \xe2\x80\x94 notes.txt")})
             + QByteArrayLiteral("trailing")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const InstanceMessage::Decoded decoded = InstanceMessage::decode(bytes);
    using State = InstanceMessage::Decoded::State;
    if ((decoded.state == State::invalid) == decoded.problem.isEmpty())
        std::abort();
    if (decoded.state != State::complete)
        return 0;
    if (quint32(decoded.arguments.size()) > InstanceMessage::maxArguments)
        std::abort();
    if (InstanceMessage::encode(decoded.arguments) != bytes)
        std::abort();
    if (InstanceMessage::decode(bytes.chopped(1)).state != State::incomplete)
        std::abort();
    return 0;
}
