// Feeds arbitrary text as ssh's error output to the reader of its warning
// about a changed host key; what it takes from a line never holds a line
// break, so the headline stays one line. AddressSanitizer and
// UndefinedBehaviorSanitizer turn any read outside the buffer or overflow
// into a crash.

#include "TessalCore/sftp/ChangedHostKey.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const std::optional<ChangedHostKey> key
        = ChangedHostKey::fromWarning(text, QStringLiteral("[h]:2"))) {
        for (const QString& field :
             {key->headline(), key->offeredFingerprint, key->offendingLine, key->removalCommand}) {
            if (field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r')))
                std::abort();
        }
        if (!key->message({}, text).startsWith(key->headline()))
            std::abort();
    }
    return 0;
}
