// Feeds arbitrary bytes to the readers of a process's /proc files: the
// first byte picks stat, status or cgroup. A stat it accepts has a one-byte
// state and a name taken from between its outer parentheses; an application
// ID read from a cgroup is never empty and never holds "/".

#include "Quillmast/model/processes/LaunchedAppId.h"
#include "Quillmast/model/processes/ProcStat.h"

#include "tests/fuzz/FuzzSeeds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds(
        {QByteArrayLiteral("s1234 (my (odd) name) S 1 1234 1234 0 -1 4194560 912 0 0 0 37 12 0 0 20 0 4 0 "
                           "81234 10485760 2048 18446744073709551615 1 1 0 0 0 0 0 4096 0 0 0 0 17 3 0 0 0 0 0\n"),
         QByteArrayLiteral("uName:\tbash\nUmask:\t0022\nState:\tS (sleeping)\nUid:\t1000\t1000\t1000\t1000\n"
                           "Gid:\t1000\t1000\t1000\t1000\n"),
         QByteArrayLiteral("c0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
                           "app-gnome-org.gnome.Terminal-4242.scope\n"),
         QByteArrayLiteral("c0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
                           "app-firefox\\x2desr@a1.service\n")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    switch (data[0]) {
    case 's': {
        const std::optional<ProcStat> stat = ProcStat::parse(bytes);
        if (stat && (stat->comm.size() > bytes.size() || stat->state == '\0' || stat->threads < 0
                     || stat->residentPages < 0))
            std::abort();
        break;
    }
    case 'u': (void)ProcStat::effectiveUid(bytes); break;
    default:
        for (const QString& id : LaunchedAppId::candidates(bytes)) {
            if (id.isEmpty() || id.contains(QLatin1Char('/')))
                std::abort();
        }
        break;
    }
    return 0;
}
