/*
 * Writes a file by filling a temporary sibling, flushing and closing it, and renaming it over the
 * target. Both write overloads end in the one that takes a source, which is called until it
 * returns an empty piece. The first error number is kept in a local variable, so the clean-up
 * calls cannot overwrite it before it is thrown.
 */
#include "TessalCore/local/SafeFileWriter.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/DurableWrite.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/LocalErrorMapper.h"
#include "TessalCore/local/ReplacedFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Without overwrite the rename itself refuses an existing item, so one
// created since the caller looked is not replaced.
bool moveIntoPlace(const QByteArray& temporary, const QByteArray& target, bool overwrite)
{
    if (!overwrite) {
        const int result
            = ::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
        // Only EINVAL goes on to the plain rename; other failures, such as EEXIST, return with
        // errno intact for the caller.
        if (result == 0 || errno != EINVAL)
            return result == 0;
        // EINVAL: the file system cannot refuse; fall back to the plain rename.
    }
    return ::rename(temporary.constData(), target.constData()) == 0;
}

// Every piece written, then flushed: 0 or the errno of the failed call.
int writeAllDurably(int fd, const ByteStream::Source& source)
{
    for (QByteArray piece = source(); !piece.isEmpty(); piece = source()) {
        if (const int error = writeAll(fd, piece))
            return error;
    }
    // With nothing left to write, this call only flushes.
    return writeAllDurably(fd, QByteArray());
}

}  // namespace

void SafeFileWriter::write(const QString& path, const QByteArray& data, bool overwrite)
{
    // The source gives data once and then an empty piece to end the loop. Empty data ends it at
    // the first call and yields an empty file.
    bool given = false;
    write(
        path,
        [&]() -> QByteArray {
            if (given)
                return {};
            given = true;
            return data;
        },
        overwrite);
}

void SafeFileWriter::write(const QString& path, const ByteStream::Source& source, bool overwrite)
{
    const QByteArray target = ReplacedFile::target(PathCodec::encode(path));
    struct stat existing;
    const bool replacing = ::stat(target.constData(), &existing) == 0;
    if (replacing && !S_ISREG(existing.st_mode))
        throw TessalError::notAFile(path);

    const QByteArray temporary = ReplacedFile::temporarySibling(target, "write");
    // O_EXCL refuses a name already taken, so no other file is opened or cut short.
    FileDescriptor file(::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!file.isValid())
        throw LocalErrorMapper::writeError(errno, path);
    if (replacing)
        ReplacedFile::carryOver(existing, target, file.get());
    int error = 0;
    try {
        error = writeAllDurably(file.get(), source);
    } catch (...) {
        // The source may throw anything, so every exception type is caught, and the temporary is
        // closed and unlinked before it goes on.
        file.reset();
        ::unlink(temporary.constData());
        throw;
    }
    // release gives up ownership first, so the descriptor is not closed a second time. A close
    // that fails keeps the rename from happening.
    if (error == 0 && ::close(file.release()) != 0)
        error = errno;
    if (error == 0 && !moveIntoPlace(temporary, target, overwrite))
        error = errno;
    if (error != 0) {
        file.reset();
        ::unlink(temporary.constData());
        throw LocalErrorMapper::writeError(error, path);
    }
}
