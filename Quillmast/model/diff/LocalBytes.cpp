/*
 * Reads a file in chunks and reports each way it can fail in its own fields. An oversized file
 * sets only tooLarge and leaves problem empty, so a caller has to test both before using the
 * bytes.
 */
#include "Quillmast/model/diff/LocalBytes.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/RegularFileReader.h"
#include "TessalCore/platform/PlatformError.h"

#include <cerrno>
#include <unistd.h>

namespace {

LocalBytes oversized()
{
    LocalBytes result;
    result.tooLarge = true;
    return result;
}

}  // namespace

LocalBytes LocalBytes::read(const QString& path, qint64 maxBytes)
{
    struct stat status;
    FileDescriptor file;
    try {
        file = RegularFileReader::open(path, status);
    } catch (const TessalError& error) {
        LocalBytes refused{{}, 0, error.errorDescription(), true};
        refused.notAFile = error.kind() == TessalError::Kind::notAFile;
        return refused;
    }
    if (status.st_size > maxBytes)
        return oversized();
    LocalBytes result;
    // Widened before multiplying so that the product is 64-bit: 2 s and 5 ns give 2000000005.
    result.modifiedNs = qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    result.bytes.reserve(status.st_size);
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        // A signal interrupted the call before it read anything; this is no failure, so try again.
        if (got < 0 && errno == EINTR)
            continue;
        // Bytes gathered so far are dropped, so a partial file is never returned as whole.
        if (got < 0)
            return {{}, 0, PlatformError::fromErrno(errno, path).localizedDescription(), true};
        if (got == 0)
            break;
        result.bytes.append(buffer, got);
        // The file grew after fstat: still never more than the cap.
        if (result.bytes.size() > maxBytes)
            return oversized();
    }
    return result;
}
