/*
 * Reads the start of a file, or counts a folder's entries, and puts failures into the result's
 * error field, so a caller checks that field instead of catching the errors handled here. A
 * failure does not empty the result: bytes already read and attributes already gathered stay in
 * it.
 */
#include "Quillmast/model/preview/PreviewReads.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/DirectoryReader.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/RegularFileReader.h"
#include "TessalCore/platform/PlatformException.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

QString systemError(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

}  // namespace

PreviewReads::Head PreviewReads::head(const QString& path, qint64 size)
{
    Head head;
    FileDescriptor file;
    try {
        file = RegularFileReader::open(path);
    } catch (const TessalError& error) {
        head.error = error.errorDescription();
        return head;
    }
    head.bytes.resize(size);
    qint64 done = 0;
    // One read may return less than asked for, so the loop goes on until the limit, the end of the
    // file or a failure.
    while (done < size) {
        const ssize_t got = ::read(file.get(), head.bytes.data() + done, std::size_t(size - done));
        // A signal interrupted the call before any data came; the same read is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            head.error = systemError(errno);
            // Leaves the loop rather than the method, so that the truncation below still runs and
            // the earlier bytes are kept.
            break;
        }
        if (got == 0)
            break;
        done += got;
    }
    // The buffer was sized for the full limit; this drops the part no read has filled.
    head.bytes.truncate(done);
    return head;
}

PreviewReads::FolderCount PreviewReads::countFolder(const QString& path)
{
    FolderCount count;
    // Comes before the open, so a folder that cannot be opened still shows its attributes.
    count.attributes = ItemAttributes::read(path);
    const FileDescriptor folder(
        ::open(PathCodec::encode(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isValid()) {
        count.error = systemError(errno);
        return count;
    }
    try {
        const std::vector<QByteArray> names = DirectoryReader::names(folder.get(), path, true);
        // Set only once the listing succeeded, so an unreadable folder differs from an empty one.
        // The names ".git", "a" and "b" give 2 visible of 3 in total.
        count.visible = int(std::count_if(names.begin(), names.end(),
                                          [](const QByteArray& name) { return !name.startsWith('.'); }));
        count.total = int(names.size());
    } catch (const PlatformException& error) {
        count.error = error.errorDescription();
    }
    return count;
}
