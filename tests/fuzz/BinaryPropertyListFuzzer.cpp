// Feeds arbitrary bytes to the binary property list reader, as a Finder tag
// attribute or a .plist file could hold them. Whatever it reads must be of
// the kinds it promises, and an array of texts must write and read back
// equal. AddressSanitizer and UndefinedBehaviorSanitizer turn any read
// outside the bytes or overflow into a crash.

#include "FuzzSeeds.h"
#include "PropertyListChecks.h"
#include "TessalCore/plist/BinaryPropertyListReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Python plistlib's output: one of every kind, and two Finder tags.
    writeFuzzSeeds({
        QByteArray::fromHex(
            "62706c6973743030dc0102030405060708090a0b0c0d10111213141516191a1b1c556172726179556173636969536269"
            "675464617461546461746553696e74586e65676174697665566e6573746564526e6f547265616c57756e69636f646553"
            "796573a20e0f1001517855706c61696e130000010000000000430001ff3341c1deca92800000102a13ffffffffffffff"
            "f9d1171855656d707479a008233ff8000000000000670047007200fc00df006500202713090821272d31363b3f484f52"
            "575f6366686a70797d868891949a9b9ca5b40000000000000101000000000000001d0000000000000000000000000000"
            "00b5"),
        QByteArray::fromHex(
            "62706c6973743030a20102555265640a3656576f726b0a30080b11000000000000010100000000000000030000000000"
            "0000000000000000000018"),
        PropertyList::binaryFromStrings({QStringLiteral("Grüße ✓\n2"), QString(20, QLatin1Char('x'))}),
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const std::optional<QVariant> root = BinaryPropertyListReader(bytes).read()) {
        checkPropertyListValue(*root);
        checkStringArrayRoundTrip(*root);
    }
    return 0;
}
