// Feeds arbitrary bytes to the reader of Terminal profiles, as a file the
// user picks to import could hold them: the property list, and each colour's
// keyed archive inside it. Whatever scheme it reads must have sixteen ANSI
// colours and "#rrggbb" codes only; AddressSanitizer turns any read outside
// the bytes into a crash, and a reference cycle into a stack overflow.

#include "FuzzSeeds.h"
#include "Quillmast/model/terminal/ArchivedColor.h"
#include "Quillmast/model/terminal/TerminalProfile.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace terminal_profile_fuzzer {

void checkCode(const QString& code)
{
    static const QRegularExpression form(QStringLiteral("^#[0-9a-f]{6}$"));
    if (!form.match(code).hasMatch())
        std::abort();
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Python plistlib's output: a profile named "Seed" whose background is an
    // RGB colour and whose cursor is a catalogue colour standing in for grey.
    writeFuzzSeeds({
        QByteArray::fromHex(
            "62706c6973743030d30102030405065f100f4261636b67726f756e64436f6c6f725b437572736f72436f6c6f72546e61"
            "6d654f11010662706c6973743030d401020304050615185924617263686976657258246f626a656374735424746f7058"
            "2476657273696f6e5f100f4e534b657965644172636869766572a307080f55246e756c6cd3090a0b0c0d0e5624636c61"
            "73735c4e53436f6c6f725370616365554e53524742800210014f101b302e31353838323420302e31363636363720302e"
            "32313337323500d2101112135824636c61737365735a24636c6173736e616d65a21314574e53436f6c6f72584e534f62"
            "6a656374d1161754726f6f74800112000186a008111b24293244484e555c696f717391969faaadb5bec1c6c800000000"
            "000001010000000000000019000000000000000000000000000000cd4f11010162706c6973743030d401020304050619"
            "1c5924617263686976657258246f626a656374735424746f70582476657273696f6e5f100f4e534b6579656441726368"
            "69766572a407080f1455246e756c6cd3090a0b0c0d0e5624636c617373574e53436f6c6f725c4e53436f6c6f72537061"
            "6365800280031006d21011120a5824636c61737365735a24636c6173736e616d65a20a13584e534f626a656374d3090b"
            "15161718574e5357686974658002100344302e3500d11a1b54726f6f74800112000186a008111b24293244494f565d65"
            "727476787d8691949da4acaeb0b5b8bdbf0000000000000101000000000000001d000000000000000000000000000000"
            "c454536565640008000f0021002d0032013c024100000000000002010000000000000007000000000000000000000000"
            "00000246"),
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const std::optional<TerminalColorScheme> scheme
        = TerminalProfile::scheme(bytes, QStringLiteral("fuzz"))) {
        if (scheme->ansi.size() != 16)
            std::abort();
        for (const QString& code :
             QStringList{scheme->background, scheme->foreground, scheme->cursor} + scheme->ansi)
            checkCode(code);
    }
    if (const std::optional<QString> code = ArchivedColor::hexCode(bytes))
        checkCode(QLatin1Char('#') + code->toLower());
    return 0;
}

}  // namespace terminal_profile_fuzzer
