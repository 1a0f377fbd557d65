// Feeds arbitrary text as sftp's error output to the reader of its refused
// "cd" message; a path it returns must be absolute, hold no NUL and encode
// back to bytes. AddressSanitizer and UndefinedBehaviorSanitizer turn any
// read outside the buffer or overflow into a crash.

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/sftp/SFTPRefusedFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const std::optional<QString> path = SFTPRefusedFolder::resolvedPath(text)) {
        const QByteArray bytes = PathCodec::encode(*path);
        if (!bytes.startsWith('/') || bytes.contains('\0'))
            std::abort();
    }
    return 0;
}
