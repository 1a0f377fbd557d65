#include "Quillmast/model/diff/LocalText.h"

#include "Quillmast/model/alerts/DisplayName.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/PlatformError.h"

#include <QByteArray>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

LocalText tooLarge(const QString& path)
{
    return {{}, DisplayName::shown(path) + QStringLiteral(" is too large to compare here.")};
}

}  // namespace

LocalText LocalText::read(const QString& path)
{
    const int fd = ::open(PathCodec::encode(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {{}, PlatformError::fromErrno(errno, path).localizedDescription(), true};
    QByteArray bytes;
    struct stat status
    {
    };
    if (::fstat(fd, &status) == 0 && status.st_size > maxBytes) {
        ::close(fd);
        return tooLarge(path);
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(buffer, got);
        // The file grew after fstat: still never more than the cap.
        if (bytes.size() > maxBytes) {
            ::close(fd);
            return tooLarge(path);
        }
    }
    ::close(fd);
    return fromBytes(bytes, path);
}

LocalText LocalText::fromBytes(const QByteArray& bytes, const QString& path)
{
    if (bytes.size() > maxBytes)
        return tooLarge(path);
    if (bytes.contains('\0'))
        return {{}, DisplayName::shown(path) + QStringLiteral(" is not a text file.")};
    return {QString::fromUtf8(bytes), {}};
}
