// Feeds arbitrary bytes to the reader of the record of own mounts, a file
// any program of the user could have written. What it accepts is a list of
// distinct share locations that encodes back to itself.

#include "Quillmast/model/mounts/OwnMountAddresses.h"

#include "tests/fuzz/FuzzSeeds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds({OwnMountAddresses::encode({QStringLiteral("smb://ann@nas.local/Shared"),
                                               QStringLiteral("nfs://10.0.0.5/exports/data")}),
                    QByteArrayLiteral(R"({"addresses":["afp://u@h/V 1","smb://CORP;u@h/s"]})"),
                    QByteArrayLiteral(R"({"addresses":["smb://u@h/s","--force"]})"),
                    QByteArrayLiteral(R"({"addresses":[]})")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QStringList> addresses = OwnMountAddresses::decode(bytes);
    if (!addresses)
        return 0;
    for (const QString& address : *addresses) {
        if (!OwnMountAddresses::isShareAddress(address) || addresses->count(address) != 1)
            std::abort();
    }
    if (OwnMountAddresses::decode(OwnMountAddresses::encode(*addresses)) != addresses)
        std::abort();
    return 0;
}
