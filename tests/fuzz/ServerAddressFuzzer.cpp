// Feeds arbitrary text to the reader of typed server addresses. An address
// it reads must name a host, a port a server can listen on and an absolute
// folder, with no NUL in host, user or folder; a refusal gives its reason.

#include "Quillmast/model/connect/ServerAddress.h"

#include "tests/fuzz/FuzzSeeds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds({QByteArrayLiteral("sftp://ada@files.example.org:2222/srv/share%20it"),
                    QByteArrayLiteral("ftps://[fe80::1%25eth0]:990/"),
                    QByteArrayLiteral("  FTP://anon:secret@127.0.0.1/pub/caf%C3%A9/  "),
                    QByteArrayLiteral("ssh://fe80::1/x")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString typed = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const ServerAddress::Parsed parsed = ServerAddress::parse(typed);
    if (parsed.address && !parsed.refusal.isEmpty())
        std::abort();
    if (!parsed.address)
        return 0;
    const ServerAddress& address = *parsed.address;
    const QChar nul(0);
    if (address.host.isEmpty() || address.host.contains(nul) || address.port <= 0 || address.port > 65535
        || !address.path.startsWith(QLatin1Char('/')) || address.path.contains(nul)
        || (address.username && (address.username->isEmpty() || address.username->contains(nul))))
        std::abort();
    return 0;
}
