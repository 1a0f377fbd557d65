// Feeds arbitrary bytes, as a damaged settings file, to the reader of the
// user's defaults. A file it reads must write back to text that reads as
// the same values; one it refuses is kept aside by UserDefaults, never read
// in part.

#include "TessalCore/platform/UserDefaultsCodec.h"

#include "tests/fuzz/FuzzSeeds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const QVariantMap nested{{QStringLiteral("list"), QVariantList{qlonglong(1), 2.5, QStringLiteral("x")}},
                             {QStringLiteral("raw"), QByteArray("\0\xff", 2)},
                             {QStringLiteral("inf"), qInf()}};
    writeFuzzSeeds(
        {UserDefaultsCodec::encode({{QStringLiteral("showHiddenFiles"), true},
                                    {QStringLiteral("iconSize"), qlonglong(48)},
                                    {QStringLiteral("lastFolder"), QStringLiteral("/home/ada/caf\u00e9")}}),
         UserDefaultsCodec::encode({{QStringLiteral("pane"), nested}}),
         QByteArrayLiteral("{\"a\": {\"type\": \"integer\", \"value\": 1.5}}")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<QVariantMap> values
        = UserDefaultsCodec::decode(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!values)
        return 0;
    // Compared as text: a NaN read back is never equal to itself.
    const QByteArray written = UserDefaultsCodec::encode(*values);
    const std::optional<QVariantMap> again = UserDefaultsCodec::decode(written);
    if (!again || UserDefaultsCodec::encode(*again) != written)
        std::abort();
    return 0;
}
