// Feeds arbitrary bytes to the HTTP date reader; AddressSanitizer and
// UndefinedBehaviorSanitizer turn any read outside the text or overflow into
// a crash, and a date it returns must read back from its own fixed form.
// With QM_FUZZ_SEEDS set to a folder it first writes the three forms there.

#include "TessalCore/http/HttpDate.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = std::getenv("QM_FUZZ_SEEDS")) {
        const char* const seeds[]
            = {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994"};
        for (int i = 0; i < 3; ++i) {
            QFile file(QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("seed-%1").arg(i)));
            if (file.open(QIODevice::WriteOnly))
                file.write(seeds[i]);
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView text(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const std::optional<QDateTime> date = HttpDate::parse(text)) {
        const QByteArray fixed
            = QLocale::c().toString(*date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toLatin1();
        if (HttpDate::parse(fixed) != date)
            std::abort();
    }
    return 0;
}
